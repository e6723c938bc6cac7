#pragma once
// The navigation mesh stand-in: walkable surface as triangles, each in one of 32 areas, and the
// engine's nearest-point query. Scenes (or tests) add their triangles; an empty mesh finds
// nothing. Main thread only.
#include <cstdint>

#include "engine/math/Vector3.h"

namespace engine {

struct NavMeshHit {
  Vector3 position;
  float distance = 0;
  int32_t mask = 0;  // the area bit of the triangle found
  bool hit = false;
};

class NavMesh {
 public:
  static constexpr int32_t AllAreas = -1;

  // Adds a walkable triangle in area 0..31 (others are refused with -1); returns its id.
  static int32_t AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c, int32_t area = 0);
  static void RemoveTriangle(int32_t id);
  // The nearest point of the mesh to source, among the areas in areaMask, no farther than
  // maxDistance. False (and hit.hit false) when there is none.
  static bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int32_t areaMask);
  static void Reset();
};

}  // namespace engine
