#pragma once
// A navigation-mesh agent stand-in: it stands on the mesh while a mesh point lies within the
// bind distance of its object's position; it holds its destination and path state but does not
// walk (nothing here steers). Main thread only.
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class NavMeshAgent final : public Behaviour {
 public:
  // How far from the mesh the agent may stand (or be warped to) and still be bound to it.
  static constexpr float BindDistance = 0.5f;

  bool isOnNavMesh() const;
  bool isStopped() const { return isStopped_; }
  void setIsStopped(bool stopped) { isStopped_ = stopped; }
  bool updateRotation() const { return updateRotation_; }
  void setUpdateRotation(bool on) { updateRotation_ = on; }
  const Vector3& destination() const { return destination_; }
  // Gives the agent a path (straight to the mesh point nearest to p, or p itself off the mesh).
  void setDestination(const Vector3& p);
  bool hasPath() const { return !path_.empty(); }
  const std::vector<Vector3>& path() const { return path_; }
  void ResetPath() { path_.clear(); }
  // Moves the object to the mesh point nearest to p within the bind distance and drops the path;
  // false (and no move) when there is none.
  bool Warp(const Vector3& p);

 private:
  bool isStopped_ = false;
  bool updateRotation_ = true;
  Vector3 destination_;
  std::vector<Vector3> path_;
};

}  // namespace engine
