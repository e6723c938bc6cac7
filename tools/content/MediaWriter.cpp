/*
 * Encodes audio samples as a WAV file and pixels as a PNG file, both returned as bytes in memory.
 * The WAV is assembled by hand from the little-endian helpers, while the PNG goes through
 * stb_image_write, compiled privately into this unit.
 */
#include "tools/content/MediaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace morvane::tools {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// Byte by byte: GCC 12's Release build takes a range insert into the still-empty vector for an
// overflow (-Wstringop-overflow).
void Tag(std::vector<uint8_t>& out, std::string_view tag) {
  for (char c : tag) out.push_back(static_cast<uint8_t>(c));
}

}  // namespace

std::vector<uint8_t> WavPcm16(std::span<const float> samples, int channels, int frequency) {
  // Counts values over all channels, not frames, at two bytes each.
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  Tag(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36. With 100 samples it is 236 and the file has 244 bytes.
  Put32(out, 36 + dataBytes);
  Tag(out, "WAVE");
  Tag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, static_cast<uint32_t>(frequency));
  Put32(out, static_cast<uint32_t>(frequency * channels * 2));
  Put16(out, static_cast<uint32_t>(channels * 2));
  Put16(out, 16);
  Tag(out, "data");
  Put32(out, dataBytes);
  for (float s : samples) {
    // Clamping first keeps the scaled value within 16 bits: 2.0 gives 32767 and -1.0 gives -32767.
    const float c = std::clamp(s, -1.0f, 1.0f);
    const auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
    Put16(out, static_cast<uint16_t>(v));
  }
  return out;
}

std::vector<uint8_t> Png(int width, int height, std::span<const uint8_t> rgba) {
  // Width is widened before multiplying, so the product is not computed in int.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
    throw std::runtime_error("PNG: the pixels do not fit the size");
  // Files store the top row first.
  std::vector<uint8_t> topDown(rgba.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // The input has its bottom row first. With a height of 3, output row 0 comes from input row 2.
  for (int y = 0; y < height; ++y)
    std::memcpy(topDown.data() + row * y, rgba.data() + row * (height - 1 - y), row);
  std::vector<uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &out, width, height, 4, topDown.data(), static_cast<int>(row)))
    throw std::runtime_error("PNG: encoding failed");
  return out;
}

}  // namespace morvane::tools
