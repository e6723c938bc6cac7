#pragma once
// Ray tests against the colliders. Main thread only.
#include <limits>

#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Transform;

struct RaycastHit {
  Vector3 point;
  float distance = 0;
  Collider* collider = nullptr;
  Transform* transform = nullptr;
};

class Physics {
 public:
  static constexpr int DefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
  // The nearest hit along the normalised direction within maxDistance, among enabled colliders
  // of active objects whose layer is in layerMask. A zero direction hits nothing.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = DefaultRaycastLayers);
};

}  // namespace engine
