#pragma once
// An array of cube maps: `cubemapCount` cubes of six square faces each, one size, format and mip
// count. The faces are the image's slices, cube by cube in the order +X, -X, +Y, -Y, +Z, -Z.
#include "engine/graphics/Texture.h"

namespace engine {

class CubemapArray final : public Texture {
 public:
  CubemapArray() : CubemapArray(0, 0, TextureFormat::RGBA32, 1, false) {}
  CubemapArray(int faceSize, int cubemapCount, TextureFormat format, int mipCount, bool linear);

  int cubemapCount() const { return cubemapCount_; }
  TextureFormat format() const { return format_; }
  bool linear() const { return linear_; }
  // Level `mip` of one face of one cube (empty out of range).
  std::span<const uint8_t> GetFaceData(int cube, int face, int mip = 0) const;
  // Blank faces of a new size, count, format and mip count; false and nothing changed for a
  // negative size or count, or more than 64 MiB of pixels.
  bool Reinitialize(int faceSize, int cubemapCount, TextureFormat format, int mipCount);

 private:
  int cubemapCount_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool linear_ = false;
};

}  // namespace engine
