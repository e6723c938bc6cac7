#pragma once
// Box, sphere and plane colliders for ray tests: world bounds from the transform's position and lossy
// scale (boxes stay axis-aligned), the object's layer, and an enabled switch. Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Entry distance along the ray (0 when the origin is inside), or false.
  virtual bool Raycast(const Ray& ray, float maxDistance, float& distance) const = 0;
  virtual Bounds bounds() const = 0;

  // Every collider that exists, in creation order.
  static const std::vector<Collider*>& All();

  // A trigger reports contacts (Physics::StepTriggers) instead of blocking.
  bool isTrigger = false;

 protected:
  void OnTeardown() override;

 private:
  bool enabled_ = true;
};

class BoxCollider final : public Collider {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};
  bool Raycast(const Ray& ray, float maxDistance, float& distance) const override;
  Bounds bounds() const override;
};

class SphereCollider final : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  bool Raycast(const Ray& ray, float maxDistance, float& distance) const override;
  Bounds bounds() const override;
};

// An infinite plane through the transform's position, facing the transform's up: rays from the
// facing side hit it, rays from behind, pointing away or running along it do not. Its bounds are
// all of space (a plane overlaps every box, so trigger tests meet it everywhere).
class PlaneCollider final : public Collider {
 public:
  bool Raycast(const Ray& ray, float maxDistance, float& distance) const override;
  Bounds bounds() const override;
};

}  // namespace engine
