#pragma once
// Writers of the 2D scenes' data: the grid scene's table blob (node tree, instance placements and
// instance boxes) and the tiled map's three arrays (nodes, tile entities, tile texture guids),
// each record encoded field by field in its stored layout.
#include <cstdint>
#include <vector>

#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "framework/strings/ShortGuid.h"
#include "world/AABB.h"
#include "framework/data/records/ZRender.h"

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

struct TileMapArrays {
  std::vector<uint8_t> qt;
  std::vector<uint8_t> et;
  std::vector<uint8_t> texs;
};

TileMapArrays BuildTileMap(const std::vector<ZRender::QTInfo>& nodes, const std::vector<ZRender::Scene2D::Map2DEntity>& entities,
                           const std::vector<morvane::Framework::ShortGuid>& guids);

}  // namespace morvane::tools
