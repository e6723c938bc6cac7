#pragma once
// Cameras: a view from the pose of the camera's transform (looking along its +z, scale
// ignored), a perspective or orthographic projection, and the conversions between world points
// and screen points. Screen points are pixels from the bottom-left corner of the screen, with
// z the distance in front of the camera along its forward axis (negative behind it).
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/math/Plane.h"
#include "engine/math/Vector3.h"

namespace engine {

class Texture;

// What a camera renders for; the editor's scene view is 2.
enum class CameraType { Game = 1, SceneView = 2, Preview = 4, VR = 8, Reflection = 16 };

// What a camera clears its target to before drawing.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Behaviour {
 public:
  static constexpr const char* MainCameraTag = "MainCamera";

  CameraType cameraType() const { return cameraType_; }
  void setCameraType(CameraType type) { cameraType_ = type; }

  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void setFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float nearClipPlane() const { return near_; }
  void setNearClipPlane(float distance) { near_ = distance; }
  float farClipPlane() const { return far_; }
  void setFarClipPlane(float distance) { far_ = distance; }
  bool orthographic() const { return orthographic_; }
  void setOrthographic(bool on) { orthographic_ = on; }
  float orthographicSize() const { return orthographicSize_; }  // half the view height, world units
  void setOrthographicSize(float size) { orthographicSize_ = size; }
  float depth() const { return depth_; }
  void setDepth(float depth) { depth_ = depth; }
  // Layer bits this camera draws (every layer by default).
  int cullingMask() const { return cullingMask_; }
  void setCullingMask(int mask) { cullingMask_ = mask; }
  bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask_ & (1 << layer)) != 0; }

  CameraClearFlags clearFlags() const { return clearFlags_; }
  void setClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  // The solid colour of CameraClearFlags::SolidColor (kept whatever the flags are).
  const Color& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Color& c) { backgroundColor_ = c; }

  // An off-screen target; null for the screen.
  Handle<Texture> targetTexture;
  // The camera clears to the engine's skybox before drawing.
  bool clearsToSkybox() const { return clearFlags_ == CameraClearFlags::Skybox; }
  // Aspect override (width ÷ height); 0 follows the screen.
  void setAspect(float aspect) { aspectOverride_ = aspect; }

  // The parameters a cull takes: false (and nothing set) when the camera cannot cull, such as
  // one with an empty view (no pixels, or near plane not before far plane, or no orthographic size).
  struct CullingParameters {
    Handle<Camera> camera;
    int cullingMask = -1;
    Matrix4x4 worldToCamera = Matrix4x4::identity;
    Matrix4x4 projection = Matrix4x4::identity;
    // What the cull tests: the world-to-clip matrix and the planes made from it (left, right,
    // bottom, top, near, far); a pass may replace both to cull for another view.
    Matrix4x4 cullingMatrix = Matrix4x4::identity;
    std::array<Plane, 6> cullingPlanes{};
    int cullingPlaneCount = 6;
    void SetCullingPlane(int index, const Plane& plane) {
      if (index >= 0 && index < 6) cullingPlanes[static_cast<std::size_t>(index)] = plane;
    }
    Plane GetCullingPlane(int index) const {
      return index >= 0 && index < 6 ? cullingPlanes[static_cast<std::size_t>(index)] : Plane{};
    }
    // The camera's per-layer cull distances, measured from `origin`.
    Vector3 origin;
    std::array<float, 32> layerCullDistances{};
  };
  bool TryGetCullingParameters(CullingParameters& out) const;

  // The camera draws into its whole target texture, else the whole screen.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;
  // Camera space to world: the transform's pose with the view axis (-z in camera space) along
  // the transform's forward.
  Matrix4x4 cameraToWorldMatrix() const;

  Vector3 WorldToScreenPoint(const Vector3& world) const;
  // The inverse: a screen point at distance z in front of the camera back to the world.
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;

  // The first enabled camera (in enable order) whose object is tagged "MainCamera"; null if none.
  static Camera* main();
  // Every enabled camera, in enable order.
  static std::vector<Camera*> allCameras();

  void OnEnable() override;
  void OnDisable() override;

  // Tests: forget every enabled camera.
  static void ResetForTests();

  // Settings a camera copies from another (CopyFrom), the view and projection it may be given
  // instead of the ones its pose and lens make, and the operations of extra views.
  //
  // Takes every setting of `other`: lens, clipping planes, depth, culling mask, clear flags and
  // colour, target texture, aspect override, occlusion culling, HDR and MSAA switches and any
  // set view or projection matrix; also the pose of its transform and its object's layer. The
  // camera type and the enabled state stay this camera's own.
  void CopyFrom(const Camera* other);
  // A set matrix replaces the one made from the pose (view) or the lens (projection) until reset.
  void setWorldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix();
  void setProjectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix();
  bool hasCustomWorldToCamera() const { return customView_; }
  bool hasCustomProjection() const { return customProjection_; }
  // The projection with its near plane replaced by `clipPlane` (camera space: a plane
  // (n.x, n.y, n.z, d) keeps the points p with n · p + d >= 0).
  Matrix4x4 CalculateObliqueMatrix(const Vector4& clipPlane) const;
  bool useOcclusionCulling() const { return occlusionCulling_; }
  void setUseOcclusionCulling(bool on) { occlusionCulling_ = on; }
  bool allowHDR() const { return allowHDR_; }
  void setAllowHDR(bool on) { allowHDR_ = on; }
  bool allowMSAA() const { return allowMSAA_; }
  void setAllowMSAA(bool on) { allowMSAA_ = on; }
  // Renders this camera once, now, through the installed render pipeline (enabled or not).
  void Render();
  // The pixels the camera draws into: the whole screen, from the bottom-left corner.
  Rect pixelRect() const;

 private:
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float depth_ = 0.0f;
  CameraType cameraType_ = CameraType::Game;
  int cullingMask_ = -1;
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 5 / 255.0f};

  float aspectOverride_ = 0.0f;

  bool customView_ = false;
  Matrix4x4 view_ = Matrix4x4::identity;
  bool customProjection_ = false;
  Matrix4x4 projection_ = Matrix4x4::identity;
  bool occlusionCulling_ = true;
  bool allowHDR_ = true;
  bool allowMSAA_ = true;
 public:
  // Per-layer cull distances: a renderer of layer L farther from the camera than entry L is not
  // drawn; 0 (the default) uses the far plane.
  const std::array<float, 32>& layerCullDistances() const { return layerCullDistances_; }
  void setLayerCullDistances(const std::array<float, 32>& distances) { layerCullDistances_ = distances; }

 private:
  std::array<float, 32> layerCullDistances_{};
};

// The projection as the graphics device takes it: unchanged on the null device; depth mapped
// onto 1 (near) to 0 (far) with a reversed depth buffer, and y flipped when rendering into a
// texture on a device whose texture rows start at the top.
Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture);

}  // namespace engine
