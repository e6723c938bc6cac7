#pragma once
// Small reads shared by the particle record readers: flag bits and two-bit modes of a flag word,
// and vectors as consecutive floats (read in order, x first).
#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "framework/data/ByteFixStream.h"

namespace ZFramework::Data::ModuleRecordReads {

inline bool F(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }
inline int M(uint32_t word, int lowBit) { return static_cast<int>((word >> lowBit) & 3u); }
inline engine::Vector2 ReadVector2(morvane::Data::Extension::ByteFixStream& s) {
  const float x = s.ReadFloat();
  const float y = s.ReadFloat();
  return {x, y};
}
inline engine::Vector3 ReadVector3(morvane::Data::Extension::ByteFixStream& s) {
  const float x = s.ReadFloat();
  const float y = s.ReadFloat();
  const float z = s.ReadFloat();
  return {x, y, z};
}

}  // namespace ZFramework::Data::ModuleRecordReads
