#pragma once
// The data asset of a 2D grid scene: a table blob holding a node tree, one packed placement and
// one box per instance, and the guids of the object templates. Initial reads the blob once and
// checks what a cull and the placement would index: a tree that could not be walked safely is
// dropped (nothing is culled), and the instances are cut to the boxes and placements both have.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/PrefabRecords.h"
#include "framework/data/records/ZRender.h"
#include "world/AABB.h"

class WorldData2D final : public engine::DataAsset {
 public:
  using Buffer = morvane::Data::Extension::ArrayBuffer;
  template <class T>
  using Array = Buffer::Array<T>;

  std::vector<uint8_t> mainData;
  int32_t qtreesID = -1;
  int32_t insID = -1;
  int32_t aabbID = -1;
  std::vector<std::string> PrefabGuids;

  // After Initial.
  Array<ZRender::QTInfo> qtree;
  Array<PrefabInstance> InsData;
  Array<ZRender::AABB> InsAABB;

  // Reads `mainData` and drops it. A blob that cannot be read, or a tree that does not fit its
  // boxes, is logged once and leaves nothing to cull.
  void Initial();
  // Instances both placed and boxed: the ones a world may create.
  std::size_t InstanceCount() const;

  static void RegisterType();
};
