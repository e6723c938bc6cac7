/*
 * Checks how a camera maps between world and screen, and which camera counts as the main one.
 * Points are projected, taken back and compared with the view and projection matrices. Cameras,
 * screen size and player are shared state, so they are reset around each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/math/Vector4.h"

using engine::Camera;
using engine::Quaternion;
using engine::Vector3;

namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    Camera::ResetForTests();
    engine::Screen::Reset();
  }
  static Camera* MakeCamera(const char* name, const char* tag = Camera::MainCameraTag) {
    auto* go = engine::GameObject::Create(name);
    go->setTag(tag);
    return go->AddComponent<Camera>();
  }
};

void ExpectNear(const Vector3& got, const Vector3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(CameraTest, WorldPointsLandOnTheScreenFromTheBottomLeft) {
  Camera* cam = MakeCamera("cam");
  // Half of a 60 degree field of view is 30 degrees, so the edge is about 5.77 at depth 10. That
  // height lands on y = 720, the top of the 720 pixel screen, and its negative on 0.
  const float edge = 10.0f * std::tan(30.0f * engine::Mathf::Deg2Rad);  // half height at depth 10
  const float aspect = 1280.0f / 720.0f;
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {640, 360, 10});
  ExpectNear(cam->WorldToScreenPoint({0, edge, 10}), {640, 720, 10});
  ExpectNear(cam->WorldToScreenPoint({-edge * aspect, -edge, 10}), {0, 0, 10});
  // Behind the camera the depth is negative.
  EXPECT_NEAR(cam->WorldToScreenPoint({1, 2, -5}).z, -5.0f, 1e-4f);

  // Moved and turned to look along +x.
  cam->transform()->setPosition({5, 1, 0});
  // The camera stands at x = 5 and now faces +x, so a point at x = 15 is 10 ahead and lands in the
  // centre.
  cam->transform()->setRotation(Quaternion::Euler(0, 90, 0));
  ExpectNear(cam->WorldToScreenPoint({15, 1, 0}), {640, 360, 10});
  // Its left is +z.
  EXPECT_LT(cam->WorldToScreenPoint({15, 1, 3}).x, 640.0f);
}

TEST_F(CameraTest, ScreenPointsGoBackToTheWorldAndAgreeWithTheMatrices) {
  engine::Screen::SetResolution(800, 600);
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho);
    Camera* cam = MakeCamera(ortho ? "ortho" : "perspective");
    cam->setOrthographic(ortho);
    cam->setFieldOfView(45);
    cam->transform()->setPosition({2, 3, -4});
    cam->transform()->setRotation(Quaternion::Euler(20, -35, 5));
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, -2, 6}, Vector3{-3, 4, 2}}) {
      // The z of the screen point is the depth, which the way back needs to pick one point along
      // the ray.
      const Vector3 s = cam->WorldToScreenPoint(p);
      ExpectNear(cam->ScreenToWorldPoint(s), p);
      // The view and projection matrices project the same point to the same place.
      engine::Vector4 clip = cam->projectionMatrix() * (cam->worldToCameraMatrix() * engine::Vector4(p, 1.0f));
      // Dividing by w gives -1 to 1 across the screen, which is rescaled to pixels: 0 becomes (0 +
      // 1) * 0.5 * 800 = 400.
      EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 800, s.x, 1e-2f);
      EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 600, s.y, 1e-2f);
      // View space looks down -z, so its z is the screen depth with the sign flipped.
      EXPECT_NEAR(cam->worldToCameraMatrix().MultiplyPoint3x4(p).z, -s.z, 1e-4f);
    }
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::main(), nullptr);
  // Made first, so main can pass it over only because of its tag; it still counts among all
  // cameras.
  MakeCamera("ui", "Untagged");
  Camera* first = MakeCamera("first");
  Camera* second = MakeCamera("second");
  EXPECT_EQ(Camera::main(), first);
  EXPECT_EQ(Camera::allCameras().size(), 3u);

  first->setEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  first->setEnabled(true);  // enabled again: now after the second
  EXPECT_EQ(Camera::main(), second);
  second->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
  engine::Object::Destroy(first->gameObject());
  // Destroying takes effect with the frame. The second camera is still inactive, so no main camera
  // is left.
  engine::Player::Frame();
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
