#pragma once
// Writer of the packed material table: five string tables (shaders, keywords, float, vector and
// texture property names), a signed 16-bit material count and the material records, encoded byte
// by byte. Every table and list starts with a count byte; an empty list is written as count 0.
#include <array>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/strings/ShortGuid.h"
#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

struct MaterialRecord {
  struct TexTransform {
    uint8_t tid = 0;
    float tilingX = 1, tilingY = 1, offsetX = 0, offsetY = 0;
  };
  std::vector<uint8_t> key;   // float property indexes
  std::vector<uint8_t> key4;  // vector property indexes
  std::vector<uint8_t> tks;   // texture property indexes
  std::vector<uint8_t> kws;   // keyword indexes
  std::vector<float> values;
  std::vector<std::array<float, 4>> vectors;
  std::vector<morvane::Framework::ShortGuid> texs;
  std::vector<TexTransform> sts;
  uint8_t shaderName = 0;
  uint8_t cull = 2;
  uint16_t renderQueue = 2000;
};

struct MaterialTable {
  std::vector<std::string> shaders, kws, floats, vectors, textures;
  std::vector<MaterialRecord> materials;
  // When set, written in place of the materials' count (for malformed fixtures).
  std::optional<int16_t> countOverride;

  // Raises std::invalid_argument for a table or list over 255 entries or more than 32,767
  // materials.
  std::vector<uint8_t> Build() const;
};

}  // namespace morvane::tools
