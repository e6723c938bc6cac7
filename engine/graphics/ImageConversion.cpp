/*
 * Tracks which texture is the active render target, copies rectangles of its texels into a
 * Texture2D, and encodes a Texture2D as PNG through stb_image_write. A target must be set with
 * SetActiveRenderTexture before ReadPixels, which otherwise logs an error and leaves the
 * destination alone. TexelOf does the reading, so one loop serves both Texture2D targets and other
 * textures with an RGBA32 image.
 */
#include "engine/graphics/ImageConversion.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/graphics/RenderBuffer.h"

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

namespace engine {
namespace {

// Held as a handle, so a destroyed target reads as null instead of dangling.
Handle<Texture>& Active() {
  static Handle<Texture> active;
  return active;
}

// Texel (x, y) of an RGBA32 level 0; zero outside it.
Color32Bytes TexelOf(const Texture& t, int x, int y) {
  if (const auto* t2 = dynamic_cast<const Texture2D*>(&t)) return t2->GetPixel32(x, y);
  const auto& image = t.image();
  if (!image || image->format != TextureFormat::RGBA32 || image->levels.empty()) return {};
  if (x < 0 || y < 0 || x >= t.width() || y >= t.height()) return {};
  const auto& px = image->levels.front();
  // Four bytes per texel, rows without gaps: in a 4-wide image (1, 2) starts at byte (2 * 4 + 1) *
  // 4 = 36.
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width()) + static_cast<std::size_t>(x)) * 4;
  if (at + 4 > px.size()) return {};
  return {px[at], px[at + 1], px[at + 2], px[at + 3]};
}

}  // namespace

Texture* GetActiveRenderTexture() { return Active().get(); }
void SetActiveRenderTexture(Texture* texture) {
  Active() = Handle<Texture>(texture);
  BindTargetBuffersOf(texture);
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY) {
  Texture* rt = GetActiveRenderTexture();
  if (!rt) {
    Log::Error("ReadPixels: no active render texture");
    return;
  }
  // The casts drop fractions toward zero: a width of 3.7 reads 3 columns, and a negative size
  // reads nothing.
  const int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
  const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Texels outside the source are skipped, not written as zero, so the destination keeps its
      // old values there.
      if (sx + x < 0 || sy + y < 0 || sx + x >= rt->width() || sy + y >= rt->height()) continue;
      if (destX + x < 0 || destY + y < 0 || destX + x >= width_ || destY + y >= height_) continue;
      SetPixel32(destX + x, destY + y, TexelOf(*rt, sx + x, sy + y));
    }
}

std::vector<uint8_t> EncodeToPNG(const Texture2D& texture) {
  const int w = texture.width(), h = texture.height();
  const TextureFormat f = texture.format();
  if (w <= 0 || h <= 0) return {};
  if (f != TextureFormat::RGBA32 && f != TextureFormat::ARGB32 && f != TextureFormat::BGRA32 &&
      f != TextureFormat::RGB24)
    return {};
  std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // Row 0 of the texture is the bottom one: with h = 4, y 0 lands in output row 3 and y 3 in row
  // 0.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color32Bytes c = texture.GetPixel32(x, y);
      // PNG rows run from the top.
      std::size_t at = (static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      rgba[at] = c.r;
      rgba[at + 1] = c.g;
      rgba[at + 2] = c.b;
      rgba[at + 3] = c.a;
    }
  std::vector<uint8_t> out;
  // The writer hands its bytes to the callback, which appends them to out through ctx; if encoding
  // fails, out stays empty.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<std::vector<uint8_t>*>(ctx);
        const auto* b = static_cast<const uint8_t*>(data);
        o->insert(o->end(), b, b + size);
      },
      &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

}  // namespace engine
