/*
 * Derives a camera's matrices, culling data and point conversions from its settings, and keeps the
 * process-wide list of enabled cameras. OnEnable and OnDisable maintain that list, and main and
 * allCameras read it after dropping entries whose camera is gone. The target's pixel size feeds
 * the aspect, which in turn shapes the projection and both point conversions. A view or projection
 * matrix set by hand takes precedence in worldToCameraMatrix and projectionMatrix, and so in
 * culling, while the point conversions work from the pose and lens directly.
 */
#include "engine/graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/graphics/Texture.h"
#include "engine/math/GeometryUtility.h"

namespace engine {

namespace {

// A function-local static exists from its first use, so the list is ready whatever the
// initialisation order. It holds handles, not pointers, so that a destroyed camera can be
// recognised.
std::vector<Handle<Camera>>& Enabled() {
  static std::vector<Handle<Camera>> cameras;
  return cameras;
}

// Keeps the order of the remaining cameras, on which main depends. It must run before a loop that
// dereferences the handles unchecked.
void Prune() {
  auto& list = Enabled();
  list.erase(std::remove_if(list.begin(), list.end(), [](const Handle<Camera>& h) { return !h; }), list.end());
}

}  // namespace

int Camera::pixelWidth() const {
  // Resolved on each call, so once the target texture is gone the size falls back to the screen.
  if (const Texture* t = targetTexture.get()) return t->width();
  return Screen::width();
}
int Camera::pixelHeight() const {
  if (const Texture* t = targetTexture.get()) return t->height();
  return Screen::height();
}
Rect Camera::pixelRect() const {
  return Rect(0.0f, 0.0f, static_cast<float>(pixelWidth()), static_cast<float>(pixelHeight()));
}
float Camera::aspect() const {
  if (aspectOverride_ > 0.0f) return aspectOverride_;
  // Needs a non-zero pixel height: 1920 by 1080 gives about 1.78. TryGetCullingParameters rejects
  // empty sizes before it asks for the projection.
  return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

bool Camera::TryGetCullingParameters(CullingParameters& out) const {
  // Every rejection comes before the first write to `out`. The negated comparison also turns away
  // NaN clip distances, which near_ >= far_ would let through.
  if (!IsAlive() || pixelWidth() <= 0 || pixelHeight() <= 0 || !(near_ < far_)) return false;
  if (orthographic_ && !(orthographicSize_ > 0.0f)) return false;
  out.camera = Handle<Camera>(const_cast<Camera*>(this));
  out.cullingMask = cullingMask_;
  out.worldToCamera = worldToCameraMatrix();
  out.projection = projectionMatrix();
  // The view applies first and the projection second, so the planes extracted from this product
  // are in world space.
  out.cullingMatrix = out.projection * out.worldToCamera;
  const auto planes = GeometryUtility::CalculateFrustumPlanes(out.cullingMatrix);
  for (int i = 0; i < 6; ++i) out.SetCullingPlane(i, planes[static_cast<std::size_t>(i)]);
  out.cullingPlaneCount = 6;
  // Taken from the transform even when a view matrix has been set, so layer distances are measured
  // from the object's position.
  out.origin = transform()->position();
  out.layerCullDistances = layerCullDistances_;
  return true;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (customView_) return view_;
  const Transform* t = transform();
  return Matrix4x4::WorldToCamera(t->position(), t->rotation());
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  const Transform* t = transform();
  return Matrix4x4::CameraToWorld(t->position(), t->rotation());
}

Matrix4x4 Camera::projectionMatrix() const {
  if (customProjection_) return projection_;
  if (orthographic_) {
    const float h = orthographicSize_;
    // The size is half the height: size 5 at aspect 16:9 gives a half width of about 8.89, a view
    // roughly 17.8 by 10 units.
    const float w = h * aspect();
    return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
  }
  return Matrix4x4::Perspective(fieldOfView_, aspect(), near_, far_);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  const Transform* t = transform();
  // The point in the camera's own (left-handed, +z forward) frame.
  const Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
  float nx;
  float ny;
  if (orthographic_) {
    nx = local.x / (orthographicSize_ * aspect());
    ny = local.y / orthographicSize_;
  } else {
    if (local.z == 0.0f) return {0.0f, 0.0f, 0.0f};  // on the camera plane: no projection
    // At distance z half the view height is z * tanHalf: with 60 degrees and z = 10 that is about
    // 5.77, so a point 5.77 above the axis gets ny = 1, the top edge. Behind the camera z is
    // negative, which mirrors both coordinates.
    const float tanHalf = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    nx = local.x / (local.z * tanHalf * aspect());
    ny = local.y / (local.z * tanHalf);
  }
  // Maps -1..1 onto 0..pixels. The third value stays the distance along the forward axis, not a
  // depth buffer value, because ScreenToWorldPoint needs it back.
  return {(nx + 1.0f) * 0.5f * static_cast<float>(pixelWidth()), (ny + 1.0f) * 0.5f * static_cast<float>(pixelHeight()),
          local.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const Transform* t = transform();
  const float nx = screen.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
  const float ny = screen.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
  Vector3 local;
  if (orthographic_) {
    // On a 1920 by 1080 target with size 5, the screen point (960, 1080, 10) has nx = 0 and ny = 1
    // and becomes (0, 5, 10) in the camera's frame.
    local = {nx * orthographicSize_ * aspect(), ny * orthographicSize_, screen.z};
  } else {
    const float tanHalf = std::tan(fieldOfView_ * Mathf::Deg2Rad * 0.5f);
    // The offsets scale with z, so at z = 0 every screen point lands on the camera's position.
    local = {nx * screen.z * tanHalf * aspect(), ny * screen.z * tanHalf, screen.z};
  }
  return t->position() + t->rotation() * local;
}

Camera* Camera::main() {
  Prune();
  for (const auto& h : Enabled()) {
    Camera* c = h.get();
    if (c->isActiveAndEnabled() && c->gameObject()->CompareTag(MainCameraTag)) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  Prune();
  std::vector<Camera*> out;
  for (const auto& h : Enabled()) {
    if (h->isActiveAndEnabled()) out.push_back(h.get());
  }
  return out;
}

void Camera::OnEnable() {
  Prune();
  auto& list = Enabled();
  // A repeated call leaves the camera at its place in the order, while one that was disabled and
  // enabled again goes to the end.
  if (std::find(list.begin(), list.end(), Handle<Camera>(this)) == list.end()) list.emplace_back(this);
}

void Camera::OnDisable() {
  auto& list = Enabled();
  list.erase(std::remove(list.begin(), list.end(), Handle<Camera>(this)), list.end());
  Prune();
}

// Empties the list only; the cameras keep their own enabled state and return to it at their next
// OnEnable.
void Camera::ResetForTests() { Enabled().clear(); }

void Camera::CopyFrom(const Camera* other) {
  if (!other || other == this) return;
  fieldOfView_ = other->fieldOfView_;
  near_ = other->near_;
  far_ = other->far_;
  orthographic_ = other->orthographic_;
  orthographicSize_ = other->orthographicSize_;
  depth_ = other->depth_;
  cullingMask_ = other->cullingMask_;
  clearFlags_ = other->clearFlags_;
  backgroundColor_ = other->backgroundColor_;
  aspectOverride_ = other->aspectOverride_;
  targetTexture = other->targetTexture;
  customView_ = other->customView_;
  view_ = other->view_;
  customProjection_ = other->customProjection_;
  projection_ = other->projection_;
  occlusionCulling_ = other->occlusionCulling_;
  allowHDR_ = other->allowHDR_;
  allowMSAA_ = other->allowMSAA_;
  // Position and rotation are taken but scale is not, as the view ignores it.
  if (Transform* t = transform(); t && other->transform()) {
    t->setPosition(other->transform()->position());
    t->setRotation(other->transform()->rotation());
  }
  if (gameObject() && other->gameObject()) gameObject()->setLayer(other->gameObject()->layer());
}

// The flag, not the matrix value, marks a set view, so identity is a valid one. Resetting clears
// the flag and leaves the stored matrix unused.
void Camera::setWorldToCameraMatrix(const Matrix4x4& m) {
  view_ = m;
  customView_ = true;
}

void Camera::ResetWorldToCameraMatrix() { customView_ = false; }

void Camera::setProjectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  customProjection_ = true;
}

void Camera::ResetProjectionMatrix() { customProjection_ = false; }

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
  // The near plane is moved onto the clip plane: the projection's third row becomes the scaled
  // plane minus its fourth row, the scale chosen so that the far corner of the view stays put.
  Matrix4x4 p = projectionMatrix();
  // Zero stays zero, so a plane facing straight along the view axis picks the centre of the far
  // side instead of a corner.
  const auto sign = [](float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); };
  // The far clip-space point on the side the plane faces, brought back to camera space. Its clip w
  // is 1, so the fourth row dotted with it gives 1.
  const Vector4 corner = p.inverse() * Vector4{sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f};
  const float dot = Vector4::Dot(clipPlane, corner);
  if (dot == 0.0f) return p;  // a plane through the eye: nothing to fit
  Vector4 c = clipPlane;
  // After scaling, plane · corner is 2, so the new third row gives 2 - 1 = 1 there, equal to w and
  // thus still on the far plane. A point on the clip plane gives 0 - w = -w, the near plane.
  c *= 2.0f / dot;
  const Vector4 row3 = p.GetRow(3);
  p.SetRow(2, c - row3);
  return p;
}

void Camera::Render() {
  if (!IsAlive()) return;
  RenderingStep::RenderOnce(this);
}

}  // namespace engine
