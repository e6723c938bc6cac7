#pragma once
// The data asset of a tiled ground map: the node tree, one entity per tile and one texture guid
// per tile id, as byte arrays, with the map's tile counts and the tile material. The arrays come
// with downloaded data: each is read as the whole records that fit, and the tree is checked
// against the entities before a cull may walk it.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/graphics/Material.h"
#include "framework/data/records/ZRender.h"
#include "framework/strings/ShortGuid.h"
#include "framework/data/records/ZRender.h"

namespace ZRender::Scene2D {

class Map2DData final : public engine::DataAsset {
 public:
  std::vector<uint8_t> qt;
  std::vector<uint8_t> et;
  std::vector<uint8_t> texs;
  int32_t w = 0;
  int32_t h = 0;
  int32_t wc = 1;
  int32_t hc = 0;
  engine::Handle<engine::Material> ori;

  // The whole records of each array (a remainder is ignored).
  static std::vector<QTInfo> ReadNodes(std::span<const uint8_t> bytes);
  static std::vector<Map2DEntity> ReadEntities(std::span<const uint8_t> bytes);
  static std::vector<morvane::Framework::ShortGuid> ReadGuids(std::span<const uint8_t> bytes);

  static void RegisterType();
};

}  // namespace ZRender::Scene2D
