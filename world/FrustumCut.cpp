/*
 * Turns a camera's pose and lens into six world-space planes and tests boxes against them.
 * UpdatePlane fills the static fields on the main thread, skips the plane work while the camera
 * holds still, and ends by publishing a copy. Other threads read that copy through Published,
 * since the static fields themselves carry no lock.
 */
#include "world/FrustumCut.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/GeometryUtility.h"

namespace ZRender {

namespace {

engine::Vector3 NormalizeOrZero(const engine::Vector3& v) {
  const float sq = v.sqrMagnitude();
  // Written as a negated comparison so that a NaN length also gives the zero vector instead of
  // passing NaN on to the planes.
  if (!(sq > 1.1754944e-38f)) return engine::Vector3{};
  const float len = std::sqrt(sq);
  return engine::Vector3{v.x / len, v.y / len, v.z / len};
}

// A plane from a normal through a point, the normal kept as given (already unit length).
engine::Plane PlaneThrough(const engine::Vector3& normal, const engine::Vector3& point) {
  engine::Plane p;
  p.normal = normal;
  p.distance = -engine::Vector3::Dot(normal, point);
  if (std::isnan(p.distance)) p.distance = 0.0f;
  return p;
}

}  // namespace

void FrustumCut::UpdatePlane(const engine::Camera* camera) {
  // Counts the calls since the planes were last rebuilt; a rebuild sets it back to 0, and a call
  // with a null camera counts too.
  ++SameFrame;
  if (camera == nullptr) return;
  Fov = camera->fieldOfView();
  CameraNear = camera->nearClipPlane();
  CameraFar = camera->farClipPlane();
  // The factor turns degrees into radians: a field of view of 60 gives tan(30°), about 0.577.
  TanHalfFov = std::tan(Fov * 0.017453292f * 0.5f);

  const engine::Transform* t = camera->transform();
  const engine::Vector3 position = t->position();
  const engine::Quaternion rotation = t->rotation();
  const float aspect = camera->aspect();
  // A zoom alone (field of view, clip distances) counts as unchanged: the planes stay.
  if ((position - cameraPos).sqrMagnitude() < 9.9999994e-11f &&
      engine::Quaternion::Dot(rotation, camRotation) > 0.999999f && aspect == Aspect) {
    // The pose is compared with the one stored at the last rebuild, not with the previous frame,
    // so a slow drift adds up until it passes the threshold of about 0.00001 units. Publishing
    // still happens here because the field of view may have changed.
    SameFrustum = true;
    Publish();
    return;
  }
  ForWard = t->forward();
  SameFrame = 0;
  Aspect = aspect;
  cameraPos = position;
  camRotation = rotation;
  SameFrustum = false;

  if (!sourcePlanes) sourcePlanes = std::make_unique<std::array<engine::Plane, 6>>();
  auto& planes = *sourcePlanes;
  planes = engine::GeometryUtility::CalculateFrustumPlanes(camera->projectionMatrix() * camera->worldToCameraMatrix());

  const engine::Matrix4x4 c = camera->cameraToWorldMatrix();
  eyePos = c.MultiplyPoint(engine::Vector3{});
  const engine::Vector4 column = c.GetColumn(2);
  // Column 2 is the camera's z axis in world space, and the camera looks down its negative side.
  viewDir = -NormalizeOrZero(engine::Vector3{column.x, column.y, column.z});
  // Both depth planes are first laid through the eye, so sourcePlanes holds them without clip
  // distances and GetViewPlane can apply other ones.
  planes[4] = PlaneThrough(viewDir, eyePos);
  planes[5] = PlaneThrough(-viewDir, eyePos);

  for (std::size_t i = 0; i < 6; ++i) {
    Planes2[i] = engine::Vector4{planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance};
  }
  // With the eye at the origin looking along +z, near 0.3 and far 100, the two planes become z -
  // 0.3 and 100 - z, both positive between the clip distances.
  Planes2[4].w -= CameraNear;
  Planes2[5].w += CameraFar;

  Publish();
}

void FrustumCut::Publish() {
  std::lock_guard<std::mutex> lock(publishLock_);
  published_ = Snapshot{Planes2, cameraPos, ForWard, Fov};
}

FrustumCut::Snapshot FrustumCut::Published() {
  std::lock_guard<std::mutex> lock(publishLock_);
  return published_;
}

void FrustumCut::GetViewPlane(const std::array<engine::Plane, 6>* src, std::array<engine::Vector4, 6>& plane,
                              float near, float far) {
  if (src == nullptr) return;
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& p = (*src)[i];
    plane[i] = engine::Vector4{p.normal.x, p.normal.y, p.normal.z, p.distance};
  }
  plane[4].w -= near;
  plane[5].w += far;
}

bool FrustumCut::Culling(const std::array<engine::Vector4, 6>& planes, const engine::Vector3& center,
                         const engine::Vector3& extent) {
  for (const auto& p : planes) {
    // Reach is the box's half-size along the plane normal. For the plane x = 0 facing +x, a box
    // centred at x = -2 with extent 1 gives -2 + 1 = -1 and is culled; one that just touches the
    // plane gives 0 and is culled too.
    const float reach = extent.x * std::fabs(p.x) + extent.y * std::fabs(p.y) + extent.z * std::fabs(p.z);
    if (p.x * center.x + p.y * center.y + p.z * center.z + p.w + reach <= 0.0f) return true;
  }
  return false;
}

void FrustumCut::Reset() {
  Planes2 = {};
  sourcePlanes.reset();
  cameraPos = {};
  camRotation = {};
  IsLoading = false;
  SameFrustum = false;
  SameFrame = 0;
  ForWard = {};
  Fov = 0.0f;
  HalfFov = 0.5235987f;
  TanHalfFov = 0.0091387f;
  ScreenArea = 177.77779f;
  Aspect = 0.0f;
  CameraNear = CameraFar = 0.0f;
  MainCamera = nullptr;
  eyePos = viewDir = {};
  outCroners = {};
  frustumPts = {};
  projects = {};
  shadowPlanes = {};
  CastShadow = false;
  ShadowDistance = 0.0f;
  SPC = 5;
  std::lock_guard<std::mutex> lock(publishLock_);
  published_ = {};
}

}  // namespace ZRender
