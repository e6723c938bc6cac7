// Extra views of a camera: settings copied from another camera, set view and projection
// matrices, the oblique near plane, and the pixel size of a camera with a target texture.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/RenderTexture.h"

using engine::Camera;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;

namespace {

class CameraView : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    engine::Player::Reset();
    Camera::ResetForTests();
    engine::Screen::Reset();
  }
};

TEST_F(CameraView, CopyFromTakesTheSettingsAndPoseButNotTheTypeOrSwitch) {
  engine::Screen::SetResolution(1920, 1080);
  auto* srcObject = engine::GameObject::Create("src");
  srcObject->setLayer(5);
  srcObject->transform()->setPosition({1, 2, 3});
  srcObject->transform()->setRotation(Quaternion::Euler(10, 20, 30));
  Camera* src = srcObject->AddComponent<Camera>();
  src->setFieldOfView(40);
  src->setNearClipPlane(0.5f);
  src->setFarClipPlane(300);
  src->setCullingMask(0x30);
  src->setDepth(3);
  src->setUseOcclusionCulling(false);
  src->setAllowHDR(false);
  auto* target = engine::Object::New<engine::RenderTexture>(64, 32, 16);
  src->targetTexture = target;

  Camera* dst = engine::GameObject::Create("dst")->AddComponent<Camera>();
  dst->setCameraType(engine::CameraType::Reflection);
  dst->setEnabled(false);
  dst->CopyFrom(src);
  EXPECT_FLOAT_EQ(dst->fieldOfView(), 40);
  EXPECT_FLOAT_EQ(dst->nearClipPlane(), 0.5f);
  EXPECT_FLOAT_EQ(dst->farClipPlane(), 300);
  EXPECT_EQ(dst->cullingMask(), 0x30);
  EXPECT_FLOAT_EQ(dst->depth(), 3);
  EXPECT_FALSE(dst->useOcclusionCulling());
  EXPECT_FALSE(dst->allowHDR());
  EXPECT_EQ(dst->targetTexture.get(), target);
  EXPECT_EQ(dst->gameObject()->layer(), 5);
  EXPECT_TRUE(dst->worldToCameraMatrix() == src->worldToCameraMatrix());
  EXPECT_EQ(dst->cameraType(), engine::CameraType::Reflection);
  EXPECT_FALSE(dst->enabled());
  // A camera with a target renders at the target's size.
  EXPECT_EQ(dst->pixelWidth(), 64);
  EXPECT_EQ(dst->pixelHeight(), 32);
  dst->targetTexture = nullptr;
  EXPECT_EQ(dst->pixelWidth(), 1920);
}

TEST_F(CameraView, SetMatricesReplaceThePoseAndLensUntilReset) {
  Camera* cam = engine::GameObject::Create("cam")->AddComponent<Camera>();
  const Matrix4x4 own = cam->worldToCameraMatrix();
  const Matrix4x4 view = Matrix4x4::Translate({0, -5, 0});
  cam->setWorldToCameraMatrix(view);
  cam->transform()->setPosition({9, 9, 9});  // the pose no longer moves the view
  EXPECT_TRUE(cam->worldToCameraMatrix() == view);
  const Matrix4x4 proj = Matrix4x4::Ortho(-1, 1, -1, 1, 0.1f, 10);
  cam->setProjectionMatrix(proj);
  cam->setFieldOfView(20);
  EXPECT_TRUE(cam->projectionMatrix() == proj);
  cam->ResetWorldToCameraMatrix();
  cam->ResetProjectionMatrix();
  EXPECT_FALSE(cam->worldToCameraMatrix() == view);
  EXPECT_FALSE(cam->worldToCameraMatrix() == own);  // follows the moved pose again
  EXPECT_TRUE(cam->projectionMatrix() == Matrix4x4::Perspective(20, cam->aspect(), 0.3f, 1000));
}

TEST_F(CameraView, TheObliqueProjectionPutsTheNearPlaneOnTheClipPlane) {
  Camera* cam = engine::GameObject::Create("cam")->AddComponent<Camera>();
  // Camera space looks down -z; a plane tilted across the view, 4 in front of the camera.
  const Vector3 n = Vector3::Normalize({0.3f, 0.2f, -1.0f});
  const Vector3 onPlane{0.5f, -0.25f, -4.0f};
  const Vector4 plane{n.x, n.y, n.z, -Vector3::Dot(n, onPlane)};
  const Matrix4x4 oblique = cam->CalculateObliqueMatrix(plane);
  // Points of the plane land on the near plane of clip space (z = -w).
  for (const Vector3& p : {onPlane, onPlane + Vector3::Cross(n, Vector3::up) * 2.0f}) {
    const Vector4 clip = oblique * Vector4{p.x, p.y, p.z, 1};
    EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-3f);
  }
  // A point beyond the plane is inside; x and y are the lens's own.
  const Vector4 beyond = oblique * Vector4{0, 0, -20, 1};
  EXPECT_GT(beyond.z / beyond.w, -1.0f);
  EXPECT_LT(beyond.z / beyond.w, 1.0f);
  const Matrix4x4 lens = cam->projectionMatrix();
  EXPECT_TRUE(oblique.GetRow(0) == lens.GetRow(0));
  EXPECT_TRUE(oblique.GetRow(3) == lens.GetRow(3));
}

}  // namespace
