#pragma once
// Decoding image files (PNG, JPEG, TGA, BMP, GIF's first frame) into RGBA pixels with the
// engine's row order: the first row is the bottom of the image. The bytes may come from the
// network: sizes are checked before any pixel is decoded, and a damaged or oversized image is
// refused with a reason.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/graphics/Texture.h"

namespace engine {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, bottom row first
};

class ImageDecoder {
 public:
  // Images larger than this on either side, or with more pixels than MaxPixels, are refused.
  static constexpr int MaxSide = 16384;
  static constexpr int64_t MaxPixels = int64_t{8192} * 8192;
  // The most pixels an image may declare per byte of its file (beyond a small allowance):
  // generous for the best-compressed real images, but a few bytes declaring a huge image (whose
  // decoder would fill it from nothing for seconds) are refused before any pixel is decoded.
  static constexpr int64_t MaxPixelsPerByte = 16384;
  static constexpr int64_t SmallImagePixels = 65536;

  // Null with the reason in *error when the bytes are not an image this decoder reads.
  static std::optional<DecodedImage> Decode(std::span<const uint8_t> bytes, std::string* error = nullptr);
  // Replaces the texture's size and pixels with the image as RGBA32; false (texture unchanged)
  // when the bytes are not an image.
  static bool LoadImage(Texture2D& texture, std::span<const uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace engine
