/*
 * Clips ground ranges against each other and tests boxes against them.
 */
#include "world/terrain/MinMax.h"

namespace ZRender {

void MinMax::CutRect(const MinMax& r) {
  if (MinX < r.MinX) MinX = r.MinX;
  if (MaxX > r.MaxX) MaxX = r.MaxX;
  if (MinZ < r.MinZ) MinZ = r.MinZ;
  if (MaxZ > r.MaxZ) MaxZ = r.MaxZ;
  // Ranges that miss each other end up reversed: 0 to 1 cut by 2 to 3 gives 2 to 1.
  if (MinX > MaxX) MinX = MaxX = 0.0f;
  if (MinZ > MaxZ) MinZ = MaxZ = 0.0f;
}

bool MinMax::Contains(const AABB& aabb) const {
  return aabb.Center.x - aabb.Extents.x >= MinX && aabb.Center.x + aabb.Extents.x <= MaxX &&
         aabb.Center.z - aabb.Extents.z >= MinZ && aabb.Center.z + aabb.Extents.z <= MaxZ;
}

}  // namespace ZRender
