#pragma once
// Cameras: a view from the pose of the camera's transform (looking along its +z, scale
// ignored), a perspective or orthographic projection, and the conversions between world points
// and screen points. Screen points are pixels from the bottom-left corner of the screen, with
// z the distance in front of the camera along its forward axis (negative behind it).
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera final : public Behaviour {
 public:
  static constexpr const char* MainCameraTag = "MainCamera";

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

  // The camera draws into the whole screen.
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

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

 private:
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float depth_ = 0.0f;
  int cullingMask_ = -1;
};

}  // namespace engine
