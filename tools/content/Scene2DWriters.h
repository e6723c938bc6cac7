#pragma once
// Writers of the 2D scenes' data: the grid scene's table blob (node tree, instance placements and
// instance boxes, each record encoded field by field in its stored layout).
#include <cstdint>
#include <vector>

#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "world/AABB.h"

namespace morvane::tools {

struct GridTable {
  std::vector<ZRender::QTInfo> nodes;  // node 0 is the root
  std::vector<PrefabInstance> instances;
  std::vector<ZRender::AABB> boxes;
};

// The blob and the entry numbers the grid data names (-1 for an empty part).
struct GridTableBlob {
  std::vector<uint8_t> bytes;
  int32_t qtreesID = -1;
  int32_t insID = -1;
  int32_t aabbID = -1;
};

GridTableBlob BuildGridTable(const GridTable& table);

}  // namespace morvane::tools
