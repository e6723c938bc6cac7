#pragma once
// The graphics device's immediate operations.
#include "engine/graphics/Texture.h"

namespace engine {

class Graphics {
 public:
  // Copies on the device, without reading pixels back. A refused copy writes an engine error
  // and changes nothing; the result says whether it was made.
  //
  // Whole texture: every element and mip; sizes, formats and mip counts must match.
  static bool CopyTexture(const Texture& src, Texture& dst);
  // One element (slice) with all its mips into one element of dst; size, format and mip count
  // must match.
  static bool CopyTexture(const Texture& src, int srcElement, Texture& dst, int dstElement);
  // One mip of one element; that level's size and the formats must match.
  static bool CopyTexture(const Texture& src, int srcElement, int srcMip, Texture& dst, int dstElement, int dstMip);
  // A region of pixels to a position of dst; formats must match and both regions must lie
  // inside their textures. Block-compressed formats copy whole levels only.
  static bool CopyTexture(const Texture& src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                          int srcHeight, Texture& dst, int dstElement, int dstMip, int dstX, int dstY);
};

}  // namespace engine
