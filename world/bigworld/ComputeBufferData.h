#pragma once
// Per-material GPU buffers read from a table blob: each block makes a structured buffer of the
// entry's bytes (entry length / element size elements) and binds it to its materials under its
// shader property name. Destroying the asset releases the buffers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/graphics/ComputeBuffer.h"
#include "engine/graphics/Material.h"
#include "framework/data/ArrayBuffer.h"

namespace ZRender {

struct CBufferData {
  int32_t StructSize = 4;
  std::string key;
  std::vector<uint8_t> datas;
  int32_t DataID = -1;
  std::vector<engine::Handle<engine::Material>> mats;
  std::shared_ptr<engine::ComputeBuffer> buffer;

  // Binds nothing for a negative entry number or an element size of 0 or less (logged); a
  // buffer too small for the entry is made again.
  void Initial(morvane::Data::Extension::ArrayBuffer& table, std::span<const uint8_t> blob);
  void Dispose();
};

class ComputeBufferData final : public engine::DataAsset {
 public:
  std::vector<CBufferData> cBuffers;
  engine::Handle<engine::TextAsset> Data;

  ~ComputeBufferData() override;
  // Reads Data's bytes as a table and sets every block; a table that cannot be read is logged
  // and sets nothing, a block whose entry cannot be read is logged and skipped.
  void Initial();
  void OnTeardown() override;

  static void RegisterType();
};

}  // namespace ZRender
