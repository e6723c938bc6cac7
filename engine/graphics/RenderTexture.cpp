#include "engine/graphics/RenderTexture.h"

#include <algorithm>

namespace engine {

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor) : descriptor_(descriptor) {
  descriptor_.width = std::max(descriptor_.width, 0);
  descriptor_.height = std::max(descriptor_.height, 0);
  width_ = descriptor_.width;
  height_ = descriptor_.height;
}

RenderTexture::RenderTexture(int width, int height, int depthBufferBits)
    : RenderTexture([&] {
        RenderTextureDescriptor d;
        d.width = width;
        d.height = height;
        d.depthBufferBits = depthBufferBits;
        return d;
      }()) {}

bool RenderTexture::Create() {
  created_ = width_ > 0 && height_ > 0;
  return created_;
}

void RenderTexture::Release() {
  if (!created_) return;
  created_ = false;
  ++releases_;
}

}  // namespace engine
