#pragma once
// Camera operations for scripts: the main camera's background, a short ray test that places an
// object at the hit point, and the virtual cameras' blend, lens and follow settings (with tweens
// whose target is the virtual camera, so starting one stops the other kind). Main thread only.
#include "engine/lua/Binding.h"
#include "engine/math/Color.h"

namespace engine {
class Camera;
class Transform;
namespace vcam {
class VirtualCamera;
}
}  // namespace engine

namespace Game {

using engine::lua::Out;

class CameraUtils {
 public:
  // The only layer the ray test hits.
  static constexpr const char* ColliderLayer = "SceneCollider";
  static constexpr float CollisionDistance = 5.0f;

  // Type 1 clears to a solid colour, any other to the sky box; returns the previous colour
  // (opaque black, and nothing changes, without a main camera).
  static engine::Color SetCameraBackground(int type, float r, float g, float b, float a);
  static bool CheckCollision(engine::Transform& transform, float x1, float y1, float z1, float x2, float y2, float z2,
                             bool clear);
  // Raises std::runtime_error when the main camera has no brain; nothing without a main camera.
  static void SetBlend(int style, float time);
  static float GetCameraFov(engine::vcam::VirtualCamera& vcam);
  static void TweenVirtualCameraFov(engine::vcam::VirtualCamera& vcam, float fov, float time);
  static void TweenVirtualCameraDistance(engine::vcam::VirtualCamera& vcam, float distance, float time);
  static float GetVirtualCameraDistance(engine::vcam::VirtualCamera& vcam);
  static void SetVirtualCameraDistance(engine::vcam::VirtualCamera& vcam, float distance);
  static void SetVirtualCameraOffset(engine::vcam::VirtualCamera& vcam, float x, float y, float z);
  static void GetVirtualCameraOffset(engine::vcam::VirtualCamera& vcam, Out<float>& x, Out<float>& y, Out<float>& z);
  static void SetUIStack() {}
  static void setUIStackToCamera(engine::Camera*) {}
};

}  // namespace Game
