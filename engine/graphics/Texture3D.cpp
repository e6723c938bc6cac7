/*
 * Builds a volume texture's storage, turning negative sizes into zero but still giving MakeImage
 * at least one slice to work with.
 */
#include "engine/graphics/Texture3D.h"

#include <algorithm>

namespace engine {

Texture3D::Texture3D(int width, int height, int depth, TextureFormat format, bool mipChain) : format_(format) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  depth_ = std::max(depth, 0);
  MakeImage(width_, height_, std::max(depth_, 1), mipChain ? FullMipCount(width_, height_) : 1, format_);
}

}  // namespace engine
