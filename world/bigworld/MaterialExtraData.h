#pragma once
// Per-material data blocks read from a table blob and set on materials under shader property
// names: float arrays and 4-float vector arrays.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/graphics/Material.h"
#include "engine/math/Vector4.h"
#include "framework/data/ArrayBuffer.h"

namespace ZRender {

struct FloatBufferData {
  std::string key;
  std::vector<float> datas;
  int32_t DataID = -1;
  std::vector<engine::Handle<engine::Material>> mats;

  // datas = the entry as floats, set on every material; a negative entry number sets nothing.
  void Initial(morvane::Data::Extension::ArrayBuffer& table);
};

struct Float4BufferData {
  std::string key;
  std::vector<engine::Vector4> datas;
  std::vector<engine::Handle<engine::Material>> mats;
  int32_t DataID = -1;

  void Initial(morvane::Data::Extension::ArrayBuffer& table);
};

class MaterialExtraData final : public engine::DataAsset {
 public:
  std::vector<FloatBufferData> floatBuffers;
  std::vector<Float4BufferData> float4Buffers;
  engine::Handle<engine::TextAsset> Data;

  // Reads Data's bytes as a table and sets every block. A block whose entry cannot be read is
  // logged and skipped; the others are still set.
  void Initial();

  static void RegisterType();
};

}  // namespace ZRender
