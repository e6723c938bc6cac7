/*
 * Allocates the faces of a cube map array and hands out single faces from it. The constructor and
 * later resizing share Reinitialize, which makes its checks before it changes a member; a refused
 * size makes the constructor fall back to an empty array.
 */
#include "engine/graphics/CubemapArray.h"

#include <algorithm>

namespace engine {

CubemapArray::CubemapArray(int faceSize, int cubemapCount, TextureFormat format, int mipCount, bool linear)
    : linear_(linear) {
  if (!Reinitialize(faceSize, cubemapCount, format, mipCount)) Reinitialize(0, 0, format, 1);
}

std::span<const uint8_t> CubemapArray::GetFaceData(int cube, int face, int mip) const {
  if (cube < 0 || cube >= cubemapCount_ || face < 0 || face >= 6 || mip < 0 || mip >= image_->mipCount) return {};
  return image_->Level(cube * 6 + face, mip);
}

bool CubemapArray::Reinitialize(int faceSize, int cubemapCount, TextureFormat format, int mipCount) {
  if (faceSize < 0 || cubemapCount < 0 || cubemapCount > (1 << 16)) return false;
  const std::size_t face = faceSize > 0 ? static_cast<std::size_t>(faceSize) * static_cast<std::size_t>(faceSize) *
                                              static_cast<std::size_t>(BytesPerPixel(format))
                                        : 0;
  const std::size_t faces = static_cast<std::size_t>(std::max(cubemapCount, 1)) * 6;
  // Dividing the limit keeps the product from overflowing. A 1024 face at 4 bytes per pixel is 4
  // MiB, so 16 faces fit: 2 cubes (12) pass and 3 (18) fail.
  if (face != 0 && faces > (std::size_t{64} << 20) / face) return false;
  cubemapCount_ = cubemapCount;
  format_ = format;
  width_ = faceSize;
  height_ = faceSize;
  MakeImage(width_, height_, static_cast<int>(faces), mipCount, format);
  return true;
}

}  // namespace engine
