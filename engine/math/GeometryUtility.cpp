#include "engine/math/GeometryUtility.h"

#include <cmath>

namespace engine {
namespace {

// Plane a x + b y + c z + d >= 0, normalised so the distance is in world units.
Plane FromRow(const Vector4& v) {
  Plane p;
  float len = Vector3(v.x, v.y, v.z).magnitude();
  if (len > 0.0f) {
    p.normal = {v.x / len, v.y / len, v.z / len};
    p.distance = v.w / len;
  }
  return p;
}

}  // namespace

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m) {
  Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  return {FromRow(r3 + r0), FromRow(r3 - r0), FromRow(r3 + r1), FromRow(r3 - r1), FromRow(r3 + r2), FromRow(r3 - r2)};
}

bool GeometryUtility::TestPlanesAABB(std::span<const Plane> planes, const Bounds& b) {
  for (const Plane& p : planes) {
    // Distance of the box corner furthest along the normal.
    float r = std::fabs(p.normal.x) * b.extents.x + std::fabs(p.normal.y) * b.extents.y +
              std::fabs(p.normal.z) * b.extents.z;
    if (p.GetDistanceToPoint(b.center) + r < 0.0f) return false;
  }
  return true;
}

}  // namespace engine
