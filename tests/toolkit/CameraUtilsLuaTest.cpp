/*
 * Drives Game.CameraUtils through short Lua scripts, then checks the globals they set and the
 * engine objects they changed. The fixture puts shared engine state back around each test and
 * hands objects to the scripts as globals. Tweens advance only when a test runs frames, so
 * expected values follow from the number of frames run.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/lua/LuaState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/tween/Tween.h"
#include "engine/vcam/VirtualCamera.h"
#include "toolkit/Toolkit_lua.h"

using engine::GameObject;
using engine::Vector3;
using engine::lua::LuaError;

namespace {

class CameraUtilsFromScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    // At 0.1 per frame, a tween of duration 1 takes about ten frames.
    engine::Time::SetFixedFrameStep(0.1);
    Game::OpenToolkitHelpers(state);
    mover = GameObject::Create("mover");
    mover->transform()->setPosition({7, 7, 7});
    state.SetGlobal("mover", mover->transform());
  }
  void TearDown() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  // This state outlives a single test. The collision test, for one, starts from layer 8 having no
  // name.
  static void ResetAll() {
    engine::tween::Tween::Reset();
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    engine::LayerMask::Reset();
    engine::Log::Reset();
  }
  // Gives the message of a Lua error, or an empty string when the script succeeds. Other exception
  // types pass through to the test framework.
  std::string RunError(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      return e.what();
    }
    return {};
  }
  // A failing script is reported with its text, but the test goes on, so later checks may fail as
  // a consequence.
  void Run(const std::string& text) { EXPECT_EQ(RunError(text), "") << text; }
  template <class T>
  T Global(const char* name) {
    return state.Globals().Get<T>(std::string(name));
  }
  static engine::Camera* MainCamera() {
    auto* go = GameObject::Create("camera");
    go->setTag(engine::Camera::MainCameraTag);
    return go->AddComponent<engine::Camera>();
  }
  static GameObject* Box(const char* name, int layer, Vector3 center) {
    auto* go = GameObject::Create(name);
    go->setLayer(layer);
    go->transform()->setPosition(center);
    go->AddComponent<engine::BoxCollider>();
    return go;
  }

  engine::lua::LuaState state;
  GameObject* mover = nullptr;
};

TEST_F(CameraUtilsFromScripts, BackgroundReturnsTheOldColourAndSetsTheClear) {
  // Without a main camera the script still receives a colour, with r 0 and a 1, rather than nil.
  Run("local c = Game.CameraUtils.SetCameraBackground(1, 0.1, 0.2, 0.3, 0.4)  none = c.r .. ',' .. c.a");
  EXPECT_EQ(Global<std::string>("none"), "0.0,1.0");
  Run("Game.CameraUtils.SetBlend(2, 0.5)");  // no main camera: nothing
  engine::Camera* cam = MainCamera();
  cam->setBackgroundColor({0.5f, 0.25f, 0, 1});
  // The script must get the colour from before the call, 0.5 and 0.25, while the camera already
  // holds the new one.
  Run("local c = Game.CameraUtils.SetCameraBackground(1, 0.1, 0.2, 0.3, 0.4)  r, g = c.r, c.g");
  EXPECT_FLOAT_EQ(Global<float>("r"), 0.5f);
  EXPECT_FLOAT_EQ(Global<float>("g"), 0.25f);
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::SolidColor);
  EXPECT_FLOAT_EQ(cam->backgroundColor().b, 0.3f);
  // A first argument of 0 selects the skybox where 1 selected the solid colour; the background
  // colour is stored in both cases.
  Run("Game.CameraUtils.SetCameraBackground(0, 0, 1, 0, 1)");
  EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::Skybox);
  EXPECT_FLOAT_EQ(cam->backgroundColor().g, 1.0f);

  // The blend needs a brain on the main camera.
  EXPECT_NE(RunError("Game.CameraUtils.SetBlend(2, 0.5)").find("brain"), std::string::npos);
  auto* brain = cam->gameObject()->AddComponent<engine::vcam::Brain>();
  Run("Game.CameraUtils.SetBlend(7, 0.5)");
  EXPECT_EQ(brain->m_DefaultBlend.m_Style, 7);
  EXPECT_FLOAT_EQ(brain->m_DefaultBlend.m_Time, 0.5f);
  EXPECT_FALSE(brain->m_DefaultBlend.m_CustomCurve);
}

TEST_F(CameraUtilsFromScripts, CollisionHitsOnlyTheSceneColliderLayerWithinFiveUnits) {
  // This box spans z 1 to 2 on another layer, between the ray's start and the wall. A hit reported
  // at z = 3 therefore proves that it was passed over.
  Box("near", 0, {0, 0, 1.5f});
  Box("wall", 8, {0, 0, 3.5f});  // front face at z = 3
  // No layer of that name yet: nothing is hit.
  Run("hit = Game.CameraUtils.CheckCollision(mover, 0, 0, 0, 0, 0, 1, false)");
  EXPECT_FALSE(Global<bool>("hit"));
  EXPECT_EQ(mover->transform()->position(), Vector3(7, 7, 7));

  engine::LayerMask::SetLayerName(8, "SceneCollider");
  // A direction of length 2 still puts mover at z = 3, on the wall's face, so the length does not
  // scale the hit point.
  Run("hit = Game.CameraUtils.CheckCollision(mover, 0, 0, 0, 0, 0, 2, false)");
  EXPECT_TRUE(Global<bool>("hit"));
  EXPECT_NEAR((mover->transform()->position() - Vector3(0, 0, 3)).magnitude(), 0, 1e-5f);

  // The hit moved mover, so it goes back to a position no ray here would give; each miss must
  // leave it there.
  mover->transform()->setPosition({7, 7, 7});
  // From z = -3 the wall's face is 6 units away, past the limit of 5. The last ray runs at y = 9,
  // far above the box.
  for (const char* ray : {"0, 0, -3, 0, 0, 1", "0, 0, 0, 0, 0, 0", "0, 9, 0, 0, 0, 1"}) {
    Run(std::string("hit = Game.CameraUtils.CheckCollision(mover, ") + ray + ", false)");
    EXPECT_FALSE(Global<bool>("hit")) << ray;  // too far, no direction, beside the wall
    EXPECT_EQ(mover->transform()->position(), Vector3(7, 7, 7)) << ray;
  }
  // The same ray that was too far before: with the last argument true, a miss sends mover to its
  // local origin instead of leaving it in place.
  Run("hit = Game.CameraUtils.CheckCollision(mover, 0, 0, -3, 0, 0, 1, true)");
  EXPECT_EQ(mover->transform()->localPosition(), Vector3(0, 0, 0));
  EXPECT_NE(RunError("Game.CameraUtils.CheckCollision(nil, 0, 0, 0, 0, 0, 1, true)"), "");
}

TEST_F(CameraUtilsFromScripts, DistanceTweenStopsTheFieldOfViewTweenOnlyWithAFollowStage) {
  auto* plain = GameObject::Create("plain")->AddComponent<engine::vcam::VirtualCamera>();
  auto* followed = GameObject::Create("followed")->AddComponent<engine::vcam::VirtualCamera>();
  // Only this camera gets a follow stage; plain stays without one to show the other branch of each
  // call.
  auto* follow = followed->gameObject()->AddComponent<engine::vcam::ThirdPersonFollow>();
  follow->CameraDistance = 4;
  state.SetGlobal("plain", plain);
  state.SetGlobal("followed", followed);
  Run("Game.CameraUtils.TweenVirtualCameraFov(plain, 30, 1) Game.CameraUtils.TweenVirtualCameraFov(followed, 30, 1)");
  engine::Player::RunFrames(5);
  const float halfway = followed->m_Lens.FieldOfView;
  EXPECT_LT(halfway, 60.0f);
  EXPECT_GT(halfway, 30.0f);
  // For followed, this ends the field of view tween partway. For plain there is no distance to
  // change, so its field of view tween carries on.
  Run("Game.CameraUtils.TweenVirtualCameraDistance(plain, 8, 1) Game.CameraUtils.TweenVirtualCameraDistance(followed, 8, 1)");
  // Plain's tween needs about five more frames and the new distance tween about ten; the eleventh
  // leaves room for rounding in the summed time.
  engine::Player::RunFrames(11);
  EXPECT_FLOAT_EQ(plain->m_Lens.FieldOfView, 30.0f);
  EXPECT_FLOAT_EQ(followed->m_Lens.FieldOfView, halfway);
  EXPECT_FLOAT_EQ(follow->CameraDistance, 8.0f);

  Run("d0, d1 = Game.CameraUtils.GetVirtualCameraDistance(plain), Game.CameraUtils.GetVirtualCameraDistance(followed)");
  EXPECT_EQ(Global<float>("d0"), 0.0f);
  EXPECT_EQ(Global<float>("d1"), 8.0f);
  // The getter returns three values, and px keeps just the first. Setting an offset on plain
  // raises no error and reads back as 0.
  Run("Game.CameraUtils.SetVirtualCameraOffset(followed, 1, 2, 3) Game.CameraUtils.SetVirtualCameraOffset(plain, 1, 2, 3)"
      " x, y, z = Game.CameraUtils.GetVirtualCameraOffset(followed)  px = Game.CameraUtils.GetVirtualCameraOffset(plain)");
  EXPECT_EQ(Global<float>("z"), 3.0f);
  EXPECT_EQ(Global<float>("px"), 0.0f);

  // A destroyed virtual camera ends its tween without another write.
  Run("Game.CameraUtils.TweenVirtualCameraFov(plain, 90, 1)");
  // Two frames cover about 0.2 of the duration of 1, so the tween is still running when its camera
  // is destroyed. An active count of 0 then comes from the lost target, not from the tween
  // reaching its end.
  engine::Player::RunFrames(2);
  engine::Object::DestroyImmediate(plain->gameObject());
  engine::Player::RunFrames(2);
  EXPECT_EQ(engine::tween::Tween::ActiveCount(), 0);
}

}  // namespace
