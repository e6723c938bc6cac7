#pragma once
// The values of one terrain block: placement and size, patch scale, bake cell size, the
// materials, the patch quad-tree and the per-layer arguments. A data asset: bundles carry it
// (the tree as the bytes of its 36-byte node records).
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "world/terrain/QTree.h"

namespace ZRender {

class QTreeTerrainData : public engine::DataAsset {
 public:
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
  // Carried for the materials; nothing here reads them.
  engine::Handle<engine::Texture> heightMap;
  engine::Handle<engine::Texture> bake_diff;
  engine::Handle<engine::Texture> bake_nors;
  engine::Handle<engine::Texture> terr_diff;
  engine::Handle<engine::Texture> terr_nors;

  // The patch material's layer arguments and lighting keywords; the shadow keyword follows the
  // pipeline's main-light shadow settings (on the simple material too).
  void InitialMat();
  // The bake material's layer arguments; lighting keywords on the two low-mix materials.
  void InitialBakeMat();

  static void RegisterType();
};

}  // namespace ZRender
