#pragma once
// A world's buildings as instanced groups of their own, read from the table blob `bd`. The
// big-world control reads it and hands it to the world; nothing draws from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/TextAsset.h"
#include "framework/data/ArrayBuffer.h"
#include "framework/data/records/ZRender.h"

namespace ZRender {

class ComplexData final : public engine::DataAsset {
 public:
  using Buffer = morvane::Data::Extension::ArrayBuffer;

  int32_t layer = 0;
  float maxSD = 0;
  int32_t id0 = -1;
  int32_t id1 = -1;
  Buffer::Array<ComplexPrefab> prefabs;
  Buffer::Array<RenderInfoD> rinfos;
  std::vector<Buffer::Array<MRenderInfo>> lights;
  Buffer::Array<ComplexRender> renders;
  std::vector<uint8_t> bd;
  int32_t id2 = -1;
  int32_t id3 = -1;

  // Reads `bd` when it has bytes; a blob that cannot be read is logged and leaves the arrays
  // absent. `bd` stays in place.
  void Initial();

  static void RegisterType();

 private:
  Buffer table_;
};

}  // namespace ZRender
