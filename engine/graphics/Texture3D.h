#pragma once
// A volume texture: `depth` slices of one size and format, with its pixels in CPU memory.
#include "engine/graphics/Texture.h"

namespace engine {

class Texture3D final : public Texture {
 public:
  Texture3D(int width, int height, int depth, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false);
  int depth() const { return depth_; }
  TextureFormat format() const { return format_; }

 private:
  int depth_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
};

}  // namespace engine
