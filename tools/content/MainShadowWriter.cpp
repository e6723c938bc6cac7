/*
 * Fills a zeroed buffer of fixed layout, so header bytes that Build does not set stay 0; two
 * texels give 80 + 8 = 88 bytes.
 */
#include "tools/content/MainShadowWriter.h"

#include <cstring>

namespace morvane::tools {

namespace {
void PutU32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> MainShadowBlob::Build() const {
  std::vector<uint8_t> out(80 + texels.size() * 4, 0);
  PutU32(out, 0, magic);
  PutU32(out, 8, static_cast<uint32_t>(width));
  PutU32(out, 12, static_cast<uint32_t>(channel));
  for (std::size_t i = 0; i < texels.size(); ++i) {
    uint32_t bits = 0;
    // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &texels[i], 4);
    PutU32(out, 80 + 4 * i, bits);
  }
  return out;
}

}  // namespace morvane::tools
