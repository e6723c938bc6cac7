#pragma once
// A clean world for the per-frame lists: fresh player loop, log, nav mesh, camera, UI and lists,
// frames of 0.1 s, and a driver that ticks the lists as the app's update component does.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/NavMesh.h"
#include "engine/ui/UI.h"
#include "toolkit/DoMoveUtils.h"
#include "toolkit/DoRotateUtils.h"
#include "toolkit/UIFollowUtils.h"
#include "toolkit/UIUtils.h"

namespace toolkittest {

class ListDriver : public engine::Behaviour {
 public:
  void Update() override {
    Game::DoRotateUtils::Update();
    Game::DoMoveUtils::Update();
  }
  void LateUpdate() override { Game::UIFollowUtils::Update(); }
};

class ListsTest : public ::testing::Test {
 protected:
  static constexpr float Step = 0.1f;

  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(Step);
    engine::GameObject::Create("driver")->AddComponent<ListDriver>();
    engine::Player::Frame();  // a first frame, so the frame time is the step
  }
  void TearDown() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  static void ResetAll() {
    Game::DoMoveUtils::ClearAll();
    Game::DoRotateUtils::ClearAll();
    Game::UIFollowUtils::ResetForTests();
    Game::UIUtils::ResetForTests();
    engine::ui::ResetAll();
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    engine::NavMesh::Reset();
    engine::Screen::Reset();
    engine::Log::Reset();
  }
  static engine::Transform* MakeObject(const char* name, engine::Vector3 position = {}) {
    auto* t = engine::GameObject::Create(name)->transform();
    t->setPosition(position);
    return t;
  }
};

}  // namespace toolkittest
