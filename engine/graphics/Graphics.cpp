/*
 * Copies pixel bytes between two textures' images at four scales: everything, one element with its
 * mips, one level, or a rectangle of pixels. Each overload fetches both images and checks ranges,
 * shapes and formats before it writes. CopyLevel serves the element and single-level copies, while
 * the whole-texture copy assigns all levels together and the region copy moves rows itself.
 * Refusals go through Refuse, which logs the reason and yields the false result.
 */
#include "engine/graphics/Graphics.h"

#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool Refuse(const Texture& src, const Texture& dst, const std::string& why) {
  Log::Error("Graphics.CopyTexture from '" + src.name() + "' to '" + dst.name() + "' refused: " + why);
  return false;
}

// Both indices are zero-based: with mipCount 3, mips 0 to 2 pass and 3 fails.
bool CheckElement(const TextureImage& image, int element, int mip) {
  return element >= 0 && element < image.slices && mip >= 0 && mip < image.mipCount;
}

// One level of one element, after the checks.
bool CopyLevel(const Texture& src, const TextureImage& from, int srcElement, int srcMip, const Texture& dst,
               TextureImage& to, int dstElement, int dstMip) {
  if (!CheckElement(from, srcElement, srcMip)) return Refuse(src, dst, "no source element or mip level there");
  if (!CheckElement(to, dstElement, dstMip)) return Refuse(src, dst, "no target element or mip level there");
  if (from.format != to.format) return Refuse(src, dst, "the formats differ");
  // Compares the two levels, not the textures, so different mip indices can match: where each
  // level halves the last, mip 1 of a 256-wide texture fits mip 0 of a 128-wide one.
  if (from.LevelWidth(srcMip) != to.LevelWidth(dstMip) || from.LevelHeight(srcMip) != to.LevelHeight(dstMip))
    return Refuse(src, dst, "the sizes differ");
  to.Level(dstElement, dstMip) = from.Level(srcElement, srcMip);
  return true;
}

// Leaves the element counts out, because a single-element copy may go between textures with
// different counts; the whole-texture copy compares them itself.
bool SameShape(const Texture& src, const TextureImage& from, const Texture& dst, const TextureImage& to) {
  if (from.width != to.width || from.height != to.height) return Refuse(src, dst, "the sizes differ");
  if (from.format != to.format) return Refuse(src, dst, "the formats differ");
  if (from.mipCount != to.mipCount) return Refuse(src, dst, "the mip counts differ");
  return true;
}

}  // namespace

bool Graphics::CopyTexture(const Texture& src, Texture& dst) {
  const auto& from = src.image();
  const auto& to = dst.image();
  if (!from || !to) return Refuse(src, dst, "a texture has no image");
  if (!SameShape(src, *from, dst, *to)) return false;
  if (from->slices != to->slices) return Refuse(src, dst, "the element counts differ");
  // Both textures share one image, so the contents already match.
  if (from == to) return true;
  to->levels = from->levels;
  return true;
}

bool Graphics::CopyTexture(const Texture& src, int srcElement, Texture& dst, int dstElement) {
  const auto& from = src.image();
  const auto& to = dst.image();
  if (!from || !to) return Refuse(src, dst, "a texture has no image");
  if (!SameShape(src, *from, dst, *to)) return false;
  if (srcElement < 0 || srcElement >= from->slices) return Refuse(src, dst, "no source element there");
  if (dstElement < 0 || dstElement >= to->slices) return Refuse(src, dst, "no target element there");
  for (int m = 0; m < from->mipCount; ++m) {
    if (!CopyLevel(src, *from, srcElement, m, dst, *to, dstElement, m)) return false;
  }
  return true;
}

bool Graphics::CopyTexture(const Texture& src, int srcElement, int srcMip, Texture& dst, int dstElement,
                           int dstMip) {
  const auto& from = src.image();
  const auto& to = dst.image();
  if (!from || !to) return Refuse(src, dst, "a texture has no image");
  return CopyLevel(src, *from, srcElement, srcMip, dst, *to, dstElement, dstMip);
}

bool Graphics::CopyTexture(const Texture& src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth,
                           int srcHeight, Texture& dst, int dstElement, int dstMip, int dstX, int dstY) {
  const auto& from = src.image();
  const auto& to = dst.image();
  if (!from || !to) return Refuse(src, dst, "a texture has no image");
  if (!CheckElement(*from, srcElement, srcMip)) return Refuse(src, dst, "no source element or mip level there");
  if (!CheckElement(*to, dstElement, dstMip)) return Refuse(src, dst, "no target element or mip level there");
  if (from->format != to->format) return Refuse(src, dst, "the formats differ");
  const int bpp = BytesPerPixel(from->format);
  // A zero would turn every byte offset and the row length below into 0.
  if (bpp == 0) return Refuse(src, dst, "a block-compressed format copies whole levels only");
  const long long sw = from->LevelWidth(srcMip), sh = from->LevelHeight(srcMip);
  const long long dw = to->LevelWidth(dstMip), dh = to->LevelHeight(dstMip);
  // 64-bit sums: hostile numbers cannot wrap around into range.
  if (srcWidth < 0 || srcHeight < 0 || srcX < 0 || srcY < 0 || srcX + static_cast<long long>(srcWidth) > sw ||
      srcY + static_cast<long long>(srcHeight) > sh)
    return Refuse(src, dst, "the source region leaves the texture");
  // The copy never scales, so the source size is tested at the target position too: 4 pixels at
  // dstX 6 end at 10 and are refused in an 8-wide level.
  if (dstX < 0 || dstY < 0 || dstX + static_cast<long long>(srcWidth) > dw ||
      dstY + static_cast<long long>(srcHeight) > dh)
    return Refuse(src, dst, "the target region leaves the texture");
  const std::vector<uint8_t>& in = from->Level(srcElement, srcMip);
  std::vector<uint8_t>& out = to->Level(dstElement, dstMip);
  const size_t row = static_cast<size_t>(srcWidth) * static_cast<size_t>(bpp);
  // The region checks use the stated level size; this confirms that the buffers hold that many
  // bytes before raw pointers walk them.
  if (in.size() < static_cast<size_t>(sw * sh * bpp) || out.size() < static_cast<size_t>(dw * dh * bpp))
    return Refuse(src, dst, "a level holds fewer pixels than its size");
  // Rows one by one; copying a texture onto itself with overlapping regions goes through a copy.
  std::vector<uint8_t> staging;
  const uint8_t* base = in.data();
  // Within one level, moving rows 0 and 1 down by one would overwrite row 1 before it is read, so
  // rows are read from a snapshot.
  if (&in == &out) {
    staging = in;
    base = staging.data();
  }
  for (int y = 0; y < srcHeight; ++y) {
    // Pixels lie row after row without padding: in an 8-wide level with 4 bytes per pixel, x 2 of
    // row 1 starts at byte (1 * 8 + 2) * 4 = 40.
    const uint8_t* s = base + (static_cast<size_t>(srcY + y) * static_cast<size_t>(sw) + static_cast<size_t>(srcX)) *
                                  static_cast<size_t>(bpp);
    uint8_t* d = out.data() + (static_cast<size_t>(dstY + y) * static_cast<size_t>(dw) + static_cast<size_t>(dstX)) *
                                  static_cast<size_t>(bpp);
    // A zero-width region passes the checks and succeeds without touching memory.
    if (row) std::memmove(d, s, row);
  }
  return true;
}

}  // namespace engine
