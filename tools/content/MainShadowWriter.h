#pragma once
// Writer of the static main-light shadow blob: the magic "MDSS", the width and the channel
// layout in an 80-byte header, then the texels as little-endian 32-bit floats, row by row.
#include <cstdint>
#include <span>
#include <vector>

namespace morvane::tools {

struct MainShadowBlob {
  uint32_t magic = 0x5353444D;  // "MDSS" in file order
  int32_t width = 0;
  int32_t channel = 1;          // 1, 2 or 3 floats per texel; any other value: four
  std::vector<float> texels;    // written as they are: the writer does not check the count

  std::vector<uint8_t> Build() const;
};

}  // namespace morvane::tools
