#include "engine/math/Bounds.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
  // Slab test; an axis the ray runs parallel to must already contain the origin.
  Vector3 mn = min(), mx = max();
  float tNear = -Mathf::Infinity, tFar = Mathf::Infinity;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    float o = ray.origin[axis], d = ray.direction[axis];
    if (std::fabs(d) < 1e-12f) {
      if (o < mn[axis] || o > mx[axis]) return false;
      continue;
    }
    float t1 = (mn[axis] - o) / d, t2 = (mx[axis] - o) / d;
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
    if (tNear > tFar || tFar < 0.0f) return false;
  }
  if (distance) *distance = std::max(tNear, 0.0f);
  return true;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
  Bounds out;
  out.center = m.MultiplyPoint3x4(center);
  // Each new half size is the sum of the absolute contributions of the old axes.
  out.extents = {std::fabs(m.m00) * extents.x + std::fabs(m.m01) * extents.y + std::fabs(m.m02) * extents.z,
                 std::fabs(m.m10) * extents.x + std::fabs(m.m11) * extents.y + std::fabs(m.m12) * extents.z,
                 std::fabs(m.m20) * extents.x + std::fabs(m.m21) * extents.y + std::fabs(m.m22) * extents.z};
  return out;
}

}  // namespace engine
