#pragma once
// Small reads shared by the particle record readers: flag bits and two-bit modes of a flag word,
// and vectors as consecutive floats (read in order, x first).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "framework/data/ByteFixStream.h"

namespace ZFramework::Data::ModuleRecordReads {

// Writes `value` into `field` only when their bits differ. Reloading a system whose fields
// already hold what the record says then leaves its cache lines clean: a scene of thousands of
// systems pays no write-back of lines that did not change. Bits, not ==, so that -0 and NaN
// read are the values kept (padding bits that differ only cost a needless write).
template <class T>
inline void Put(T& field, std::type_identity_t<T> value) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (std::memcmp(&field, &value, sizeof(T)) != 0) field = value;
}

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
