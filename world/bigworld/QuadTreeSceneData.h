#pragma once
// The data asset of a big-world scene: its quad-tree world and what comes with it. Terrain and
// building data are read elsewhere; the trailing fields have no reader here.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector4.h"
#include "world/bigworld/ComplexData.h"
#include "world/bigworld/QuadTreeWorldData.h"

namespace ZRender {

class QuadTreeSceneData final : public engine::DataAsset {
 public:
  engine::Handle<QuadTreeWorldData> worldData;
  std::vector<engine::Handle<engine::Object>> terrainData;
  engine::Handle<ComplexData> complexData;
  std::vector<engine::Vector4> reflectParams;
  std::vector<std::string> GlobalKw;
  std::vector<uint8_t> meshData;
  int32_t renderCount = 0;
  std::vector<engine::Bounds> occBox;
  std::vector<engine::Quaternion> inverse;

  static void RegisterType();
};

// A render data list of the big-world family; nothing reads it.
class WorldSystemRenderData final : public engine::DataAsset {
 public:
  int32_t InsGroupCount = 0;
  std::vector<std::string> guids;

  static void RegisterType();
};

// Registers every big-world data type for bundles.
void RegisterBigWorldTypes();

}  // namespace ZRender
