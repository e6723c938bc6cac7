/*
 * Exercises the camera frustum held by FrustumCut and the box tests that read it, mostly with a
 * camera at (1, 2, 3) looking along +z. UpdatePlane turns a camera into planes and cached values
 * in static members, and Culling then judges boxes against those planes. Static state outlives a
 * test, so the fixture resets it before and after each case. The box and AABB tests need no camera
 * and pass in their own planes and boxes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/math/VectorInt.h"
#include "world/AABB.h"
#include "world/FrustumCut.h"
#include "world/LodQTree3DData.h"

using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;
using ZRender::AABB;
using ZRender::FrustumCut;

namespace {

class FrustumCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    FrustumCut::Reset();
    camera = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
    camera->transform()->setPosition({1, 2, 3});
  }
  void TearDown() override {
    engine::Player::Reset();
    engine::Camera::ResetForTests();
    FrustumCut::Reset();
  }
  engine::Camera* camera = nullptr;
};

TEST_F(FrustumCutTest, NoCameraOnlyCountsTheCall) {
  FrustumCut::UpdatePlane(nullptr);
  FrustumCut::UpdatePlane(nullptr);
  EXPECT_EQ(FrustumCut::SameFrame, 2);
  EXPECT_FALSE(FrustumCut::sourcePlanes);
  EXPECT_FLOAT_EQ(FrustumCut::TanHalfFov, 0.0091387f);
  EXPECT_FLOAT_EQ(FrustumCut::Fov, 0.0f);
}

// A point is inside a plane where normal · point + w is positive. With the eye at z = 3, the near
// plane (0, 0, 1, -3.5) keeps z > 3.5 and the far plane (0, 0, -1, 203) keeps z < 203.
TEST_F(FrustumCutTest, ChangeFillsPlanesFacingIntoTheFrustum) {
  camera->setNearClipPlane(0.5f);
  camera->setFarClipPlane(200.0f);
  FrustumCut::UpdatePlane(camera);
  EXPECT_FALSE(FrustumCut::SameFrustum);
  EXPECT_EQ(FrustumCut::SameFrame, 0);
  EXPECT_FLOAT_EQ(FrustumCut::TanHalfFov, std::tan(60.0f * 0.017453292f * 0.5f));
  EXPECT_NEAR((FrustumCut::eyePos - Vector3{1, 2, 3}).magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR((FrustumCut::viewDir - Vector3{0, 0, 1}).magnitude(), 0.0f, 1e-5f);
  // Near and far: through the eye along the view, then moved by the clip distances.
  const Vector4& nearPlane = FrustumCut::Planes2[4];
  const Vector4& farPlane = FrustumCut::Planes2[5];
  EXPECT_NEAR(nearPlane.z, 1.0f, 1e-6f);
  EXPECT_NEAR(nearPlane.w, -3.0f - 0.5f, 1e-5f);
  EXPECT_NEAR(farPlane.z, -1.0f, 1e-6f);
  EXPECT_NEAR(farPlane.w, 3.0f + 200.0f, 1e-4f);
  // A box in front is kept, one behind the eye or past the far plane is culled.
  EXPECT_FALSE(FrustumCut::Culling(FrustumCut::Planes2, {1, 2, 13}, {1, 1, 1}));
  EXPECT_TRUE(FrustumCut::Culling(FrustumCut::Planes2, {1, 2, -3}, {1, 1, 1}));
  EXPECT_TRUE(FrustumCut::Culling2(FrustumCut::Planes2, AABB{{1, 2, 300}, {1, 1, 1}}));
}

TEST_F(FrustumCutTest, ZoomAloneCountsAsUnchangedAndNegatedRotationAsChanged) {
  FrustumCut::UpdatePlane(camera);
  // A copy, not a reference, so the later updates can be compared with the planes of the first
  // one.
  const auto planes = FrustumCut::Planes2;
  camera->setFieldOfView(30.0f);
  camera->setFarClipPlane(50.0f);
  for (int i = 1; i <= 3; ++i) FrustumCut::UpdatePlane(camera);
  EXPECT_TRUE(FrustumCut::SameFrustum);
  EXPECT_EQ(FrustumCut::SameFrame, 3);
  // Fov and CameraFar are refreshed on an unchanged frustum, but the planes are not, so this far
  // plane still uses the old clip distance.
  EXPECT_EQ(FrustumCut::Planes2[5].w, planes[5].w);  // planes kept
  EXPECT_FLOAT_EQ(FrustumCut::Fov, 30.0f);
  EXPECT_FLOAT_EQ(FrustumCut::CameraFar, 50.0f);

  const Quaternion q = camera->transform()->rotation();
  // q and -q describe the same turn, yet the changed components force a rebuild, which at last
  // brings the far distance of 50 into the planes.
  camera->transform()->setRotation(Quaternion{-q.x, -q.y, -q.z, -q.w});
  FrustumCut::UpdatePlane(camera);
  EXPECT_FALSE(FrustumCut::SameFrustum);
  EXPECT_EQ(FrustumCut::SameFrame, 0);
  EXPECT_NEAR(FrustumCut::Planes2[5].w, 3.0f + 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(FrustumCut::Published().fov, 30.0f);
}

TEST(FrustumBoxTest, TouchingIsCulledStraddlingIsVisible) {
  std::array<Vector4, 6> planes;
  planes.fill(Vector4{0, 1, 0, 100});  // everything above y = -100 is inside
  planes[0] = Vector4{1, 0, 0, 0};     // inside: x > 0
  struct Case {
    Vector3 center;
    Vector3 extent;
    bool culled;
  };
  // Only plane 0 decides here. Centre -1 with extent 1 reaches x = 0, which is not inside; centre
  // -0.5 reaches 0.5, so it stays visible.
  const Case cases[] = {
      {{-1, 0, 0}, {1, 1, 1}, true},     // far side exactly on the plane
      {{-0.5f, 0, 0}, {1, 1, 1}, false},  // straddles
      {{5, 0, 0}, {1, 1, 1}, false},
      {{-5, 0, 0}, {1, 1, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.center.x);
    EXPECT_EQ(FrustumCut::Culling(planes, c.center, c.extent), c.culled);
  }
}

TEST(FrustumBoxTest, ViewPlanesFromSourceAndAbsentSource) {
  std::array<engine::Plane, 6> src{};
  for (auto& p : src) p.normal = {0, 0, 1};
  std::array<Vector4, 6> out;
  out.fill(Vector4{9, 9, 9, 9});
  FrustumCut::GetViewPlane(nullptr, out, 1, 2);
  EXPECT_EQ(out[0].x, 9.0f);
  FrustumCut::GetViewPlane(&src, out, 1, 2);
  // The first four planes are copied as they are; near is subtracted from w of plane 4 (0 - 1) and
  // far is added to w of plane 5 (0 + 2).
  EXPECT_EQ(out[0].w, 0.0f);
  EXPECT_EQ(out[4].w, -1.0f);
  EXPECT_EQ(out[5].w, 2.0f);
}

TEST(AABBTest, ContainsTheGroundRectangleInclusiveAndIgnoresHeight) {
  // Covers x from 8 to 12 and z from 17 to 23; the second component of the 2D point is compared
  // with z.
  const AABB box{{10, 50, 20}, {2, 1, 3}};
  EXPECT_TRUE(box.Contain(engine::Vector2{8, 17}));
  EXPECT_TRUE(box.Contain(engine::Vector2{12, 23}));
  EXPECT_FALSE(box.Contain(engine::Vector2{12.01f, 20}));
  EXPECT_FALSE(box.Contain(engine::Vector2{10, 16.9f}));
  EXPECT_TRUE(box.Contain(engine::Vector2Int{9, 21}));
}

}  // namespace
