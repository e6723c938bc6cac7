#pragma once
// One slice of a sliced big world: its own trees, entities and light data read from its table
// blob. Part of the big-world data family; nothing drives it yet.
#include <cstdint>
#include <vector>

#include "engine/content/TextAsset.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/ZRender.h"

namespace ZRender::BigWorld {

class WorldSliceData final : public engine::DataAsset {
 public:
  using Buffer = morvane::Data::Extension::ArrayBuffer;

  int32_t x = 0;
  int32_t z = 0;
  std::vector<Buffer::Array<QTInfo>> qtrees;
  std::vector<Buffer::Array<EntityInfo>> entities;
  std::vector<Buffer::Array<Vector4>> lightST;
  std::vector<Buffer::Array<uint8_t>> lightInd;
  Buffer::Array<uint16_t> renderIDs;
  Buffer::Array<uint8_t> lightmap;
  std::vector<uint8_t> dat;
  int32_t id_qt = -1;
  int32_t id_en = -1;
  int32_t id_lightst = -1;
  int32_t id_lightin = -1;
  int32_t id_render = -1;
  int32_t id_map = -1;

  // Reads `dat`; a blob that cannot be read is logged and leaves every table empty.
  void Initial();

  static void RegisterType();

 private:
  Buffer table_;
};

}  // namespace ZRender::BigWorld
