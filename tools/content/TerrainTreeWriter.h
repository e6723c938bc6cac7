#pragma once
// Writer of the terrain patch tree array: 36 bytes per node (box centre and half sizes, child
// offset, patch scale and level, reflection-probe index), little-endian, root first.
#include <cstdint>
#include <span>
#include <vector>

namespace morvane::tools {

struct TerrainTreeNode {
  float center[3] = {0, 0, 0};
  float extents[3] = {0, 0, 0};
  int32_t subOffset = 0;
  uint16_t scale = 1;
  uint16_t level = 0;
  float reflectProb = 0.0f;
};

std::vector<uint8_t> WriteTerrainTree(std::span<const TerrainTreeNode> nodes);

// A complete tree of `depth` levels below the root over a square of edge `size` centred at
// (cx, cz): level L nodes are 2^L to a side with level and scale depth - L, children of node i
// stored together after every node of the level above. Boxes span height `height` at y 0.
std::vector<TerrainTreeNode> FullTerrainTree(float cx, float cz, float size, float height, int depth);

}  // namespace morvane::tools
