#pragma once
// Node record of the terrain patch quad-tree, 36 bytes as the terrain asset stores it: the node
// box, the index of its first of four children (0 or less: none), the patch size factor and
// detail level, and the reflection-probe index handed to the shader.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "world/AABB.h"

namespace ZRender {

struct QLevel {
  uint16_t scale = 0;
  uint16_t level = 0;
};

struct QTree {
  static constexpr int32_t Size = 36;

  AABB aabb;
  int32_t subOffset = 0;
  QLevel qLevel;
  float reflectProb = 0.0f;

  // The records of a tree array. A length that is not a whole number of records is refused
  // (logged, nothing returned): the array is cut or not a tree.
  static std::optional<std::vector<QTree>> ReadArray(std::span<const uint8_t> bytes);
};

static_assert(sizeof(QTree) == QTree::Size && offsetof(QTree, subOffset) == 24 && offsetof(QTree, qLevel) == 28 &&
              offsetof(QTree, reflectProb) == 32 && std::is_trivially_copyable_v<QTree>);

}  // namespace ZRender
