#pragma once
// One record of the packed material table, as read: per-property index lists into the table's
// name tables, the values parallel to them, texture guids and texture transforms, the shader
// index, the cull byte and the render queue. An empty list stands for an absent one.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "framework/strings/ShortGuid.h"

namespace ZFramework::Data {

struct TexST {
  uint8_t tid = 0;
  engine::Vector2 tiling;
  engine::Vector2 offset;
};

struct MatData {
  std::vector<uint8_t> key;
  std::vector<uint8_t> key4;
  std::vector<uint8_t> tks;
  std::vector<uint8_t> kws;
  std::vector<float> values;
  std::vector<engine::Vector4> vectors;
  std::vector<morvane::Framework::ShortGuid> texs;
  std::vector<TexST> sts;
  uint8_t shaderName = 0;
  uint8_t cull = 0;
  uint16_t renderQueue = 0;
};

// The table's readers. Each reads one count byte and its entries at `pos`, advances `pos` past
// them and raises DataError, leaving `pos` unchanged, when they do not fit the blob.
struct MatReaders {
  static std::vector<std::string> ReadStringArray(std::span<const uint8_t> bytes, int32_t& pos);
  static std::vector<uint8_t> ReadBytesArray(std::span<const uint8_t> bytes, int32_t& pos);
  static std::vector<float> ReadFloatsArray(std::span<const uint8_t> bytes, int32_t& pos);
  static std::vector<engine::Vector4> ReadFloat4Array(std::span<const uint8_t> bytes, int32_t& pos);
  static std::vector<morvane::Framework::ShortGuid> ReadGuidArray(std::span<const uint8_t> bytes, int32_t& pos);
  static std::vector<TexST> ReadTexSTArray(std::span<const uint8_t> bytes, int32_t& pos);
};

// The whole table: five name tables and the records.
struct MatTable {
  std::vector<std::string> shaders, kws, Table_Float, Table_Float4, Table_Tex;
  std::vector<MatData> mats;
  int32_t end = 0;  // the offset after the last record

  // Raises DataError on a blob that ends early; a negative material count reads as none.
  static MatTable Read(std::span<const uint8_t> bytes);
};

}  // namespace ZFramework::Data
