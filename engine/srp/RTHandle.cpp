/*
 * Allocates named render targets and destroys them through the handle that holds them.
 */
#include "engine/srp/RTHandle.h"

#include <algorithm>

namespace engine {

void RTHandle::Release() {
  // A second release finds no target and destroys nothing.
  if (RenderTexture* t = rt_.get()) Object::DestroyImmediate(t);
  rt_ = nullptr;
  name_.clear();
}

RTHandle RTHandles::Alloc(const RenderTextureDescriptor& descriptor, FilterMode filterMode, TextureWrapMode wrapMode,
                          bool isShadowMap, int anisoLevel, float mipMapBias, std::string name) {
  RenderTextureDescriptor d = descriptor;
  d.width = std::max(d.width, 1);
  d.height = std::max(d.height, 1);
  RTHandle h;
  // Copied, because the next line moves the name into the texture.
  h.name_ = name;
  h.rt_ = Object::New<RenderTexture>(d, filterMode, wrapMode, isShadowMap, anisoLevel, mipMapBias, std::move(name));
  return h;
}

}  // namespace engine
