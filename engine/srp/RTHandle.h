#pragma once
// A render target allocated by a pass and owned by it until released: a handle on the target
// object and the name draws and shader globals know it by. A released (or never allocated)
// handle reads as empty.
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/RenderTexture.h"

namespace engine {

class RTHandle {
 public:
  RTHandle() = default;
  RenderTexture* rt() const { return rt_.get(); }
  const std::string& name() const { return name_; }
  explicit operator bool() const { return rt() != nullptr; }
  // Destroys the target now; the handle becomes empty.
  void Release();

 private:
  friend class RTHandles;
  Handle<RenderTexture> rt_;
  std::string name_;
};

class RTHandles {
 public:
  // A target of the full description: sampling filter and wrap, shadow-map mark, anisotropy,
  // mip bias and name. Sizes below 1 are raised to 1.
  static RTHandle Alloc(const RenderTextureDescriptor& descriptor, FilterMode filterMode = FilterMode::Point,
                        TextureWrapMode wrapMode = TextureWrapMode::Repeat, bool isShadowMap = false, int anisoLevel = 1,
                        float mipMapBias = 0.0f, std::string name = {});
  static void Release(RTHandle& handle) { handle.Release(); }
};

}  // namespace engine
