// Any byte string either is refused or decodes to an image within the size limits whose pixels
// fill it exactly.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/io/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto image = engine::ImageDecoder::Decode(std::span<const uint8_t>(data, size));
  if (!image) return 0;
  if (image->width < 1 || image->height < 1 || image->width > engine::ImageDecoder::MaxSide ||
      image->height > engine::ImageDecoder::MaxSide)
    std::abort();
  if (image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) std::abort();
  return 0;
}
