#pragma once
// A render target as a texture: made from a descriptor (or a size), created on the device by
// Create (or on first use) and given back by Release, after which it can be created again. The
// stand-in keeps no pixels for it: what is drawn into it is noted in the frame record.
#include "engine/graphics/RenderTextureDescriptor.h"
#include "engine/graphics/Texture.h"

namespace engine {

class RenderTexture final : public Texture {
 public:
  explicit RenderTexture(const RenderTextureDescriptor& descriptor);
  RenderTexture(int width, int height, int depthBufferBits);

  const RenderTextureDescriptor& descriptor() const { return descriptor_; }
  bool Create();
  void Release();
  bool IsCreated() const { return created_; }
  // Times its device memory was given back (tests).
  int releaseCount() const { return releases_; }

 private:
  RenderTextureDescriptor descriptor_;
  bool created_ = false;
  int releases_ = 0;
};

}  // namespace engine
