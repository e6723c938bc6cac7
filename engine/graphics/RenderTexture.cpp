#include "engine/graphics/RenderTexture.h"

namespace engine {

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor, FilterMode filter, TextureWrapMode wrap,
                             bool isShadowMap, int anisoLevel, float mipMapBias, std::string name)
    : descriptor_(descriptor), isShadowMap_(isShadowMap), anisoLevel_(anisoLevel), mipMapBias_(mipMapBias) {
  width_ = descriptor.width;
  height_ = descriptor.height;
  filter_ = filter;
  wrap_ = wrap;
  setName(std::move(name));
}

}  // namespace engine
