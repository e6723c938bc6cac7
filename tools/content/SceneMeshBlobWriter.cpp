/*
 * Encodes mesh group guids and mesh names as two counted lists in one buffer, and supplies the
 * guid encoding used by other writers.
 */
#include "tools/content/SceneMeshBlobWriter.h"

#include <stdexcept>

namespace morvane::tools {

void WriteGuid(BinaryWriter& w, const morvane::Framework::ShortGuid& guid) {
  for (int64_t part : {guid.low.value, guid.high.value}) {
    // Shifting the unsigned form takes the bytes lowest first, whatever the sign.
    const auto u = static_cast<uint64_t>(part);
    for (int i = 0; i < 8; ++i) w.Byte(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
  }
}

std::vector<uint8_t> SceneMeshBlob::Build() const {
  // Checked before writing because both counts are narrowed to 16 bits.
  if (groups.size() > 0xFFFF || names.size() > 0xFFFF) throw std::invalid_argument("scene mesh blob: too many entries");
  BinaryWriter w;
  w.UInt16(static_cast<uint16_t>(groups.size()));
  for (const auto& g : groups) WriteGuid(w, g);
  w.UInt16(static_cast<uint16_t>(names.size()));
  for (const auto& n : names) w.ShortString(n);
  return w.Take();
}

}  // namespace morvane::tools
