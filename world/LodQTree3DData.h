#pragma once
// Node record of the game-object LOD trees: a box, then the child and element ranges, 40 bytes
// as the tree blobs store it.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "world/AABB.h"

namespace ZRender {

struct LodQTree3DData {
  static constexpr int32_t Size = 40;

  AABB aabb;
  int32_t nodeCount = 0;
  int32_t nodeOffset = 0;
  int32_t eleCount = 0;
  int32_t eleOffset = 0;
};

static_assert(sizeof(LodQTree3DData) == LodQTree3DData::Size && offsetof(LodQTree3DData, nodeCount) == 24 &&
              offsetof(LodQTree3DData, eleOffset) == 36 && std::is_trivially_copyable_v<LodQTree3DData>);

}  // namespace ZRender
