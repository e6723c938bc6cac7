#pragma once
// A ground rectangle of the terrain bake and patch paths (x and z ranges).
#include "world/AABB.h"

namespace ZRender {

struct MinMax {
  float MinX = 0.0f;
  float MaxX = 0.0f;
  float MinZ = 0.0f;
  float MaxZ = 0.0f;

  // In place intersection with r; an axis on which the two do not meet collapses to (0, 0).
  void CutRect(const MinMax& r);
  // The box's ground rectangle lies inside this one, bounds inclusive.
  bool Contains(const AABB& aabb) const;

  friend bool operator==(const MinMax&, const MinMax&) = default;
};

}  // namespace ZRender
