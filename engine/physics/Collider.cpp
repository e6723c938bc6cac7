/*
 * Keeps a registry of the existing colliders and answers bounds and ray queries for each shape.
 * Shapes are derived from the transform on each call, so nothing needs refreshing after an object
 * moves. A collider without a transform uses its local values at scale 1. The ray tests write
 * distance only when they return true.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace {
std::vector<Collider*>& Registry() {
  static std::vector<Collider*> all;
  return all;
}
// Sizes use the magnitude of the scale, so a mirrored object with scale -2 still gets positive
// extents.
Vector3 AbsScale(const Transform* t) {
  if (!t) return {1, 1, 1};
  const Vector3 s = t->lossyScale();
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}
// The scale keeps its sign here, so mirroring also moves the centre: centre x 1, scale -2 and
// position 5 give 3.
Vector3 WorldCenter(const Transform* t, const Vector3& center) {
  if (!t) return center;
  const Vector3 s = t->lossyScale();
  return t->position() + Vector3(center.x * s.x, center.y * s.y, center.z * s.z);
}
}  // namespace

Collider::Collider() { Registry().push_back(this); }

Collider::~Collider() {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<Collider*>& Collider::All() { return Registry(); }

// Partners receive this collider in OnTriggerExit, so contacts end here, while the object still
// exists, rather than in the destructor.
void Collider::OnTeardown() {
  Component::OnTeardown();
  Physics::ColliderGone(this);
}

Bounds BoxCollider::bounds() const {
  const Vector3 s = AbsScale(transform());
  return Bounds(WorldCenter(transform(), center), Vector3(size.x * s.x, size.y * s.y, size.z * s.z));
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, float& distance) const {
  float d = 0;
  if (!bounds().IntersectRay(ray, &d)) return false;
  // An entry point behind the origin counts as distance 0.
  d = std::max(d, 0.0f);
  if (d > maxDistance) return false;
  distance = d;
  return true;
}

Bounds SphereCollider::bounds() const {
  const Vector3 s = AbsScale(transform());
  // The largest axis scale keeps the shape a sphere: radius 0.5 under scale (1, 3, 2) becomes 1.5.
  const float r = radius * std::max({s.x, s.y, s.z});
  return Bounds(WorldCenter(transform(), center), Vector3(2 * r, 2 * r, 2 * r));
}

bool SphereCollider::Raycast(const Ray& ray, float maxDistance, float& distance) const {
  const Vector3 s = AbsScale(transform());
  const float r = radius * std::max({s.x, s.y, s.z});
  const Vector3 oc = ray.origin - WorldCenter(transform(), center);
  // Solves the quadratic for a unit-length direction, which lets the squared term drop out. From z
  // = -5 towards a sphere of radius 0.5 at the origin, b = -5, c = 24.75 and disc = 0.25, so the
  // entry is at 5 - 0.5 = 4.5.
  const float b = Vector3::Dot(oc, ray.direction);
  const float c = Vector3::Dot(oc, oc) - r * r;
  if (c <= 0) {
    distance = 0;  // the origin is inside
    return true;
  }
  const float disc = b * b - c;
  // The origin is outside at this point, so a positive b means the sphere lies behind the ray; a
  // negative disc means the line misses it.
  if (b > 0 || disc < 0) return false;
  const float d = -b - std::sqrt(disc);
  if (d > maxDistance) return false;
  distance = d;
  return true;
}

Bounds PlaneCollider::bounds() const {
  // Extents of a quarter of the float range keep min and max finite.
  const float size = std::numeric_limits<float>::max() / 2;
  return Bounds(Vector3(0, 0, 0), Vector3(size, size, size));
}

bool PlaneCollider::Raycast(const Ray& ray, float maxDistance, float& distance) const {
  const Transform* t = transform();
  const Vector3 normal = t ? t->up() : Vector3::up;
  const Vector3 point = t ? t->position() : Vector3(0, 0, 0);
  const float facing = Vector3::Dot(ray.direction, normal);
  if (!(facing < -1e-6f)) return false;  // along the plane, away from it or from behind
  // Both factors are negative for a hit from the front: 5 above an upward plane and looking
  // straight down gives -5 / -1 = 5.
  const float d = Vector3::Dot(point - ray.origin, normal) / facing;
  if (d < 0 || d > maxDistance) return false;
  distance = d;
  return true;
}

}  // namespace engine
