// The render target binding (active texture, colour and depth buffers) and the CPU pixels of
// 8-bit colour render textures.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageConversion.h"
#include "engine/graphics/RenderBuffer.h"
#include "engine/graphics/RenderTexture.h"

namespace engine {
namespace {

// The colour buffers in binding order and the one depth buffer; an empty list with a default depth
// means no render texture is bound.
struct Bound {
  std::vector<RenderBuffer> colors;
  RenderBuffer depth;
};

Bound& B() {
  static Bound bound;
  return bound;
}

// Larger images are refused: the stand-in keeps every pixel in memory.
constexpr uint64_t kMaxImageBytes = 256ull << 20;

void Prepare(const RenderBuffer& buffer) {
  if (RenderTexture* t = buffer.texture.get()) t->EnsureImage();
}

}  // namespace

// Returns at once when an image exists, so binding again keeps the pixels. False means none are
// kept: another format, a zero side or too large an image.
bool RenderTexture::EnsureImage() {
  if (image_) return true;
  if (graphicsFormat_ != GraphicsFormat::R8G8B8A8_SRGB && graphicsFormat_ != GraphicsFormat::R8G8B8A8_UNorm)
    return false;
  if (width_ <= 0 || height_ <= 0) return false;
  // Widened to 64 bits before multiplying, so large sides cannot overflow int. The limit is
  // inclusive: 8192x8192 at 4 bytes is exactly 256 MiB and passes.
  const uint64_t bytes = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_) * 4u;
  if (bytes > kMaxImageBytes) {
    Log::Error("RenderTexture " + name() + ": " + std::to_string(width_) + "x" + std::to_string(height_) +
               " is too large to keep its pixels");
    return false;
  }
  MakeImage(width_, height_, 1, 1, TextureFormat::RGBA32);
  // A later Release therefore counts this target even if Create was never called.
  created_ = true;  // binding creates the target on the device
  return true;
}

RenderTexture* RenderTexture::active() { return dynamic_cast<RenderTexture*>(GetActiveRenderTexture()); }
void RenderTexture::setActive(RenderTexture* texture) { SetActiveRenderTexture(texture); }

// Replaces the whole binding, so nothing from an earlier multiple-target binding survives; a null
// or ordinary texture leaves it empty.
void BindTargetBuffersOf(Texture* texture) {
  Bound& b = B();
  b.colors.clear();
  b.depth = {};
  if (auto* rt = dynamic_cast<RenderTexture*>(texture)) {
    rt->EnsureImage();
    b.colors.push_back(rt->colorBuffer());
    b.depth = rt->depthBuffer();
  }
}

void Graphics::SetRenderTarget(std::span<const RenderBuffer> colorBuffers, const RenderBuffer& depthBuffer) {
  // This must come first: activating a texture rebinds that texture's own colour and depth
  // buffers, which would overwrite the lists assigned below.
  SetActiveRenderTexture(colorBuffers.empty() ? nullptr : colorBuffers.front().texture.get());
  Bound& b = B();
  b.colors.assign(colorBuffers.begin(), colorBuffers.end());
  b.depth = depthBuffer;
  for (const RenderBuffer& c : b.colors) Prepare(c);
  Prepare(b.depth);
}

void Graphics::SetRenderTarget(RenderTexture* texture) { RenderTexture::setActive(texture); }

std::vector<RenderBuffer> Graphics::activeColorBuffers() { return B().colors; }
RenderBuffer Graphics::activeDepthBuffer() { return B().depth; }

}  // namespace engine
