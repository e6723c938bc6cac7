#include "engine/physics/Physics.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Ray.h"
#include "engine/physics/Collider.h"

namespace engine {

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
  hit = RaycastHit{};
  if (direction.sqrMagnitude() == 0.0f || !(maxDistance >= 0)) return false;
  const Ray ray(origin, direction);
  bool found = false;
  for (Collider* c : Collider::All()) {
    GameObject* go = c->gameObject();
    if (!c->IsAlive() || !c->enabled() || !go || !go->activeInHierarchy()) continue;
    const int layer = go->layer();
    if (layer < 0 || layer > 31 || (static_cast<unsigned>(layerMask) & (1u << layer)) == 0) continue;
    float d = 0;
    if (!c->Raycast(ray, maxDistance, d) || (found && d >= hit.distance)) continue;
    found = true;
    hit.distance = d;
    hit.collider = c;
    hit.transform = c->transform();
    hit.point = ray.origin + ray.direction * d;
  }
  return found;
}

}  // namespace engine
