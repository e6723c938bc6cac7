#pragma once
// A clean world for the behaviour tests: fresh player loop, log, tweens, physics contacts and
// animation handlers, frames of 0.1 s, and a Lua state with the behaviours' bindings.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/FrameRecord.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ScriptComponents.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "toolkit/behaviours/Behaviours_lua.h"

namespace behaviourtest {

class BehavioursTest : public ::testing::Test {
 protected:
  static constexpr float Step = 0.1f;

  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(Step);
    engine::Player::Frame();  // a first frame, so the frame time is the step
    Game::OpenBehaviours(state);
  }
  void TearDown() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  static void ResetAll() {
    engine::tween::Tween::Reset();
    engine::Player::Reset();
    engine::AnimationEvents::ResetForTests();
    engine::Camera::ResetForTests();
    engine::FrameRecord::ResetForTests();
    engine::RenderSettings::ResetForTests();
    engine::Random::InitState(7);
    engine::Log::Reset();
  }
  void Run(const std::string& text) {
    std::string error;
    try {
      state.Run(text);
    } catch (const engine::lua::LuaError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "") << text;
  }
  template <class T>
  T Global(const char* name) {
    return state.Globals().Get<T>(std::string(name));
  }
  // Frames until the condition holds; the number of frames run, or -1.
  template <class Cond>
  int FramesUntil(Cond&& cond, int max) {
    for (int i = 1; i <= max; ++i) {
      engine::Player::Frame();
      if (cond()) return i;
    }
    return -1;
  }

  engine::lua::LuaState state;
};

}  // namespace behaviourtest
