#pragma once
// Frustum planes and the plane/box test culling uses.
#include <array>
#include <span>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"

namespace engine {

struct GeometryUtility {
  // The six planes of a world-to-clip matrix (projection * worldToCamera), normals pointing
  // into the frustum, in the order left, right, bottom, top, near, far.
  static std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
  // False only when the box lies wholly outside one of the planes.
  static bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& bounds);
};

}  // namespace engine
