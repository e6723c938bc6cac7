/*
 * Turns the bytes of an image file into RGBA pixels with stb_image and hands them to a texture.
 * Decode reads the header first, checks the declared size against fixed limits and against the
 * file's length, and only then decodes and flips the rows. LoadImage passes the result on, and
 * both report a refusal through Fail.
 */
#include "engine/io/ImageDecoder.h"

#include <climits>
#include <cstring>

// The decoder's functions stay private to this file, so no other part can clash with them.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// Returns false so that LoadImage can use it as the last operand of its result; a null error
// pointer drops the reason.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

std::optional<DecodedImage> ImageDecoder::Decode(std::span<const uint8_t> bytes, std::string* error) {
  // stb_image takes the length as an int, so a longer span could not be passed on whole.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    Fail(error, "no image data");
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &comp)) {
    Fail(error, std::string("not an image: ") + stbi_failure_reason());
    return std::nullopt;
  }
  // A side may reach MaxSide only while the other stays small enough: 16384x4096 is exactly
  // MaxPixels and passes, 16384x4097 does not.
  if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide || int64_t{w} * h > MaxPixels) {
    Fail(error, "image too large: " + std::to_string(w) + "x" + std::to_string(h));
    return std::nullopt;
  }
  const int64_t declared = int64_t{w} * h;
  // A 100-byte file may declare 65536 + 100 * 16384 = 1703936 pixels, so 1000x1000 goes on to the
  // decoder and 2000x1000 is refused.
  if (declared > SmallImagePixels + int64_t{length} * MaxPixelsPerByte) {
    Fail(error, "damaged image: " + std::to_string(w) + "x" + std::to_string(h) + " pixels cannot come from " +
                    std::to_string(length) + " bytes");
    return std::nullopt;
  }
  // The final 4 asks for four channels whatever the file holds, which is what the row size below
  // relies on.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &comp, 4);
  if (!pixels) {
    Fail(error, std::string("damaged image: ") + stbi_failure_reason());
    return std::nullopt;
  }
  DecodedImage out;
  out.width = w;
  out.height = h;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  out.rgba.resize(row * static_cast<std::size_t>(h));
  // Files store the top row first; the engine counts rows from the bottom.
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.rgba.data() + row * static_cast<std::size_t>(y),
                pixels + row * static_cast<std::size_t>(h - 1 - y), row);
  }
  stbi_image_free(pixels);
  return out;
}

bool ImageDecoder::LoadImage(Texture2D& texture, std::span<const uint8_t> bytes, std::string* error) {
  auto image = Decode(bytes, error);
  if (!image) return false;
  return texture.Reinitialize(image->width, image->height, TextureFormat::RGBA32, std::move(image->rgba)) ||
         Fail(error, "the texture refused the image");
}

}  // namespace engine
