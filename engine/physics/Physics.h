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

  // The trigger step the player runs before each frame's updates: every pair of enabled
  // colliders on active objects, one of them a trigger, whose world boxes overlap is in contact.
  // A new contact calls OnTriggerEnter, an ended one (boxes apart, a collider disabled,
  // deactivated or destroyed) OnTriggerExit, on the enabled behaviours of both objects, each
  // given the other collider.
  static void StepTriggers();
  // Internal: a collider being torn down ends its contacts at once.
  static void ColliderGone(Collider* collider);
  // Tests: forget every contact.
  static void ResetTriggers();
};

}  // namespace engine
