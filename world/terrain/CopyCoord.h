#pragma once
// A texel region carried with each queued bake piece (kept for the piece's record; unused).
#include <cstdint>

namespace ZRender {

struct CopyCoord {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

}  // namespace ZRender
