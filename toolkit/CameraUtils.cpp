/*
 * Reads and changes camera settings for scripts, keeping no state of its own. Background and blend
 * calls look up the main camera each time and do nothing without one, while the other camera calls
 * work on the virtual camera passed in. Distance and offset live on its third-person follow
 * component, so those calls first fetch it and cope with its absence. The tweens outlive the call
 * that starts them, so they reach their objects through handles.
 */
#include "toolkit/CameraUtils.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tween.h"
#include "engine/vcam/VirtualCamera.h"

namespace Game {

using engine::tween::Tween;
using engine::vcam::VirtualCamera;

engine::Color CameraUtils::SetCameraBackground(int type, float r, float g, float b, float a) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return {0, 0, 0, 1};
  // Read before the setters below overwrite it. The old clear flags are not returned, so a caller
  // that restores the colour must choose the type again itself.
  const engine::Color old = cam->backgroundColor();
  cam->setClearFlags(type == 1 ? engine::CameraClearFlags::SolidColor : engine::CameraClearFlags::Skybox);
  cam->setBackgroundColor({r, g, b, a});
  return old;
}

bool CameraUtils::CheckCollision(engine::Transform& transform, float x1, float y1, float z1, float x2, float y2,
                                 float z2, bool clear) {
  // No such layer: an empty mask (never a shift by -1), so nothing is hit.
  const int layer = engine::LayerMask::NameToLayer(ColliderLayer);
  // The shift is done on an unsigned 1 so that layer 31 does not overflow a signed int.
  const int mask = layer < 0 ? 0 : static_cast<int>(1u << layer);
  engine::RaycastHit hit;
  if (mask != 0 && engine::Physics::Raycast({x1, y1, z1}, {x2, y2, z2}, hit, CollisionDistance, mask)) {
    transform.setPosition(hit.point);
    return true;
  }
  // On a miss the object goes back to its parent's origin if clear is set; otherwise it keeps its
  // last position.
  if (clear) transform.setLocalPosition({0, 0, 0});
  return false;
}

void CameraUtils::SetBlend(int style, float time) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  auto* brain = cam->GetComponent<engine::vcam::Brain>();
  if (!brain) throw std::runtime_error("SetBlend: the main camera has no virtual-camera brain");
  brain->m_DefaultBlend = {style, time, false};
}

float CameraUtils::GetCameraFov(VirtualCamera& vcam) { return vcam.m_Lens.FieldOfView; }

void CameraUtils::TweenVirtualCameraFov(VirtualCamera& vcam, float fov, float time) {
  // A running tween on this camera has to stop first, or two of them would write in turn.
  Tween::Kill(&vcam, false);
  // The lambdas run after this function has returned, so they capture a handle they can test
  // rather than the reference.
  engine::Handle<VirtualCamera> cam(&vcam);
  Tween::To([cam] { return cam ? cam->m_Lens.FieldOfView : 0.0f; },
            [cam](float v) {
              if (VirtualCamera* c = cam.get()) c->m_Lens.FieldOfView = v;
            },
            fov, time)
      ->SetTarget(&vcam, [cam] { return cam.get() != nullptr; });
}

void CameraUtils::TweenVirtualCameraDistance(VirtualCamera& vcam, float distance, float time) {
  engine::Handle<engine::vcam::ThirdPersonFollow> follow(vcam.GetThirdPersonFollow());
  // Tested before Kill, so a camera without the follow component keeps whatever tween it has
  // running.
  if (!follow) return;
  Tween::Kill(&vcam, false);
  engine::Handle<VirtualCamera> cam(&vcam);
  // The value belongs to the component but the tween's target is the camera, and either can go
  // first, so the liveness test asks for both.
  Tween::To([follow] { return follow ? follow->CameraDistance : 0.0f; },
            [follow](float v) {
              if (auto* f = follow.get()) f->CameraDistance = v;
            },
            distance, time)
      ->SetTarget(&vcam, [cam, follow] { return cam.get() != nullptr && follow.get() != nullptr; });
}

float CameraUtils::GetVirtualCameraDistance(VirtualCamera& vcam) {
  auto* f = vcam.GetThirdPersonFollow();
  return f ? f->CameraDistance : 0.0f;
}

void CameraUtils::SetVirtualCameraDistance(VirtualCamera& vcam, float distance) {
  if (auto* f = vcam.GetThirdPersonFollow()) f->CameraDistance = distance;
}

void CameraUtils::SetVirtualCameraOffset(VirtualCamera& vcam, float x, float y, float z) {
  if (auto* f = vcam.GetThirdPersonFollow()) f->ShoulderOffset = {x, y, z};
}

void CameraUtils::GetVirtualCameraOffset(VirtualCamera& vcam, Out<float>& x, Out<float>& y, Out<float>& z) {
  // Without a follow component the outputs receive this default-constructed vector.
  engine::Vector3 o;
  if (auto* f = vcam.GetThirdPersonFollow()) o = f->ShoulderOffset;
  *x = o.x;
  *y = o.y;
  *z = o.z;
}

}  // namespace Game
