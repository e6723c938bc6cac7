#pragma once
// A render target as an object: its full description, the sampling it was made for and whether
// it holds a shadow map. The headless device keeps no pixels for it; draws into it are noted
// in the frame record under its name.
#include <string>

#include "engine/graphics/RenderTextureDescriptor.h"
#include "engine/graphics/Texture.h"

namespace engine {

class RenderTexture final : public Texture {
 public:
  RenderTexture(const RenderTextureDescriptor& descriptor, FilterMode filter, TextureWrapMode wrap, bool isShadowMap,
                int anisoLevel, float mipMapBias, std::string name);

  const RenderTextureDescriptor& descriptor() const { return descriptor_; }
  int depth() const { return descriptor_.depthBufferBits; }
  bool isShadowMap() const { return isShadowMap_; }
  int anisoLevel() const { return anisoLevel_; }
  float mipMapBias() const { return mipMapBias_; }

 private:
  RenderTextureDescriptor descriptor_;
  bool isShadowMap_ = false;
  int anisoLevel_ = 1;
  float mipMapBias_ = 0.0f;
};

}  // namespace engine
