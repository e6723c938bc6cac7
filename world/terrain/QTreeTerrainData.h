#pragma once
// The values of one terrain block: placement and size, patch scale, bake cell size, the
// materials, the patch quad-tree and the per-layer arguments.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/terrain/QTree.h"

namespace ZRender {

struct QTreeTerrainData {
  int32_t layer = 0;
  engine::Vector3 worldPos{};
  engine::Vector3 TerrainSize{1024.0f, 256.0f, 1024.0f};
  double TerrainScale = 1.0;
  float CellSize = 0.0f;
  engine::Handle<engine::Material> material;
  engine::Handle<engine::Material> bakeMat;
  engine::Handle<engine::Material> simpleMat;
  engine::Handle<engine::Material> simpleBase;
  std::vector<QTree> tree;
  std::vector<engine::Vector4> layerArgs;
};

}  // namespace ZRender
