/*
 * Binds an agent to the navigation mesh through nearest-point queries over all areas, limited to
 * BindDistance. The mesh is queried afresh on each call, so changes to its triangles take effect
 * at once.
 */
#include "engine/physics/NavMeshAgent.h"

#include "engine/core/Transform.h"
#include "engine/physics/NavMesh.h"

namespace engine {

bool NavMeshAgent::isOnNavMesh() const {
  NavMeshHit hit;
  return transform() && NavMesh::SamplePosition(transform()->position(), hit, BindDistance, NavMesh::AllAreas);
}

void NavMeshAgent::setDestination(const Vector3& p) {
  NavMeshHit hit;
  destination_ = NavMesh::SamplePosition(p, hit, BindDistance, NavMesh::AllAreas) ? hit.position : p;
  path_.clear();
  // The path is the current position followed by the destination, or the destination alone without
  // a transform.
  if (transform()) path_.push_back(transform()->position());
  path_.push_back(destination_);
}

bool NavMeshAgent::Warp(const Vector3& p) {
  NavMeshHit hit;
  // Everything that can fail is tested before the move, so a refused warp keeps both position and
  // path.
  if (!transform() || !NavMesh::SamplePosition(p, hit, BindDistance, NavMesh::AllAreas)) return false;
  transform()->setPosition(hit.position);
  path_.clear();
  return true;
}

}  // namespace engine
