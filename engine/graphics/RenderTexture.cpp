/*
 * Builds render textures from sizes, formats or descriptors, tracks whether they are created on
 * the device, and recycles temporary ones through a shared pool. Both GetTemporary overloads
 * reduce their request to a size, depth bits and device format, then let one search either reuse a
 * free entry or construct a texture. ReleaseTemporary only marks the entry free, so the texture
 * and its contents stay until the next taker. The pool is a function-local static without locking.
 */
#include "engine/graphics/RenderTexture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/graphics/ImageConversion.h"

namespace engine {
namespace {

// One pool entry: the description it was requested with, which is the key for reuse, and whether
// it is taken. The handle reads as empty once the texture is destroyed.
struct Pooled {
  Handle<RenderTexture> texture;
  int width = 0;
  int height = 0;
  int depth = 0;
  GraphicsFormat format = GraphicsFormat::None;
  bool depthOnly = false;
  bool inUse = false;
};

std::vector<Pooled>& Pool() {
  static std::vector<Pooled> pool;
  return pool;
}

void Prune() {
  auto& pool = Pool();
  pool.erase(std::remove_if(pool.begin(), pool.end(), [](const Pooled& p) { return !p.texture; }), pool.end());
}

// Hands out the first free entry whose description matches exactly, else calls make and adds the
// result as taken. A larger free texture is not used for a smaller request.
RenderTexture* Take(int width, int height, int depth, GraphicsFormat format, bool depthOnly,
                    const std::function<RenderTexture*(int, int)>& make) {
  // Dropping destroyed textures first keeps the search from returning a null one.
  Prune();
  // Clamped before the search so that the key equals the size really built: a 0x0 request is
  // stored as 1x1 and found again by the next 0x0 request.
  width = std::max(width, 1);
  height = std::max(height, 1);
  for (Pooled& p : Pool()) {
    if (!p.inUse && p.width == width && p.height == height && p.depth == depth && p.format == format &&
        p.depthOnly == depthOnly) {
      p.inUse = true;
      return p.texture.get();
    }
  }
  RenderTexture* t = make(width, height);
  t->setName("TempBuffer " + std::to_string(Pool().size()) + " " + std::to_string(width) + "x" + std::to_string(height));
  Pool().push_back({Handle<RenderTexture>(t), width, height, depth, format, depthOnly, true});
  return t;
}

}  // namespace

// Only the 8-bit formats have an sRGB variant here, so isSRGB changes nothing for the others.
// Depth formats, and values not listed, give None.
GraphicsFormat GraphicsFormatUtility::GetGraphicsFormat(RenderTextureFormat format, bool isSRGB) {
  switch (format) {
    case RenderTextureFormat::ARGB32:
    case RenderTextureFormat::Default:
      return isSRGB ? GraphicsFormat::R8G8B8A8_SRGB : GraphicsFormat::R8G8B8A8_UNorm;
    case RenderTextureFormat::ARGBHalf:
    case RenderTextureFormat::DefaultHDR:
      return GraphicsFormat::R16G16B16A16_SFloat;
    case RenderTextureFormat::RGB111110Float:
      return GraphicsFormat::B10G11R11_UFloatPack32;
    case RenderTextureFormat::RGB565:
      return GraphicsFormat::R5G6B5_UNormPack16;
    case RenderTextureFormat::Depth:
    case RenderTextureFormat::Shadowmap:
      return GraphicsFormat::None;
  }
  return GraphicsFormat::None;
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format,
                             RenderTextureReadWrite readWrite)
    : depth_(depth), format_(format) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // Default read-write counts as sRGB; only Linear turns it off. isDepthOnly() reads format_,
  // which the initialiser list has already set. The flag can be true for a half-float target,
  // whose device format ignores it.
  sRGB_ = readWrite != RenderTextureReadWrite::Linear && !isDepthOnly();
  graphicsFormat_ = GraphicsFormatUtility::GetGraphicsFormat(format, sRGB_);
}

RenderTexture::RenderTexture(int width, int height, int depth, GraphicsFormat format) : depth_(depth) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  graphicsFormat_ = format;
  sRGB_ = format == GraphicsFormat::R8G8B8A8_SRGB;
  // Works back from the device format so that format() and isDepthOnly() agree with it; both 8-bit
  // variants become ARGB32 and differ only in sRGB_.
  switch (format) {
    case GraphicsFormat::None:
      format_ = RenderTextureFormat::Depth;
      break;
    case GraphicsFormat::R16G16B16A16_SFloat:
      format_ = RenderTextureFormat::ARGBHalf;
      break;
    case GraphicsFormat::B10G11R11_UFloatPack32:
      format_ = RenderTextureFormat::RGB111110Float;
      break;
    case GraphicsFormat::R5G6B5_UNormPack16:
      format_ = RenderTextureFormat::RGB565;
      break;
    default:
      format_ = RenderTextureFormat::ARGB32;
      break;
  }
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBuffer, GraphicsFormat format) {
  return Take(width, height, depthBuffer, format, format == GraphicsFormat::None, [&](int w, int h) {
    return Object::New<RenderTexture>(w, h, depthBuffer, format);
  });
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format,
                                           RenderTextureReadWrite readWrite) {
  const bool depthOnly = format == RenderTextureFormat::Depth || format == RenderTextureFormat::Shadowmap;
  // Applies the same sRGB rule as the constructor, so the pool key matches the texture's own
  // device format. ARGB32 and Default resolve alike and can therefore share entries.
  const GraphicsFormat g =
      GraphicsFormatUtility::GetGraphicsFormat(format, readWrite != RenderTextureReadWrite::Linear && !depthOnly);
  return Take(width, height, depthBuffer, g, depthOnly, [&](int w, int h) {
    return Object::New<RenderTexture>(w, h, depthBuffer, format, readWrite);
  });
}

// Null is ignored, and releasing an entry that is already free changes nothing. The pixels are not
// cleared, so the next taker may find the previous contents.
void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
  if (!texture) return;
  for (Pooled& p : Pool()) {
    if (p.texture.get() == texture) {
      p.inUse = false;
      return;
    }
  }
  Log::Error("RenderTexture.ReleaseTemporary: " + texture->name() + " is not a temporary render texture");
}

bool RenderTexture::IsTemporaryInUse(const RenderTexture* texture) {
  if (!texture) return false;
  for (const Pooled& p : Pool())
    if (p.texture.get() == texture) return p.inUse;
  return false;
}

std::size_t RenderTexture::TemporaryCount() {
  Prune();
  return Pool().size();
}

void RenderTexture::ResetForTests() {
  Pool().clear();
  SetActiveRenderTexture(nullptr);
}

// The delegated constructor derives the formats but raises each side to at least 1, so the sizes
// are set again in the body. A descriptor of 0x64 ends as 0x64, not 1x64, and Create then returns
// false.
RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor)
    : RenderTexture(std::max(descriptor.width, 0), std::max(descriptor.height, 0), descriptor.depthBufferBits,
                    descriptor.colorFormat,
                    descriptor.sRGB ? RenderTextureReadWrite::sRGB : RenderTextureReadWrite::Linear) {
  descriptor_ = descriptor;
  // The descriptor's size is kept as it is; a zero side makes a target that cannot be created.
  width_ = std::max(descriptor.width, 0);
  height_ = std::max(descriptor.height, 0);
  descriptor_.width = width_;
  descriptor_.height = height_;
}

bool RenderTexture::Create() {
  created_ = width_ > 0 && height_ > 0;
  return created_;
}

// Pixels are dropped even when the target was not created, but the release count rises only for a
// created one, so calling it twice counts once.
void RenderTexture::Release() {
  // The pixels go with the device memory.
  own_.reset();
  image_.reset();
  if (!created_) return;
  created_ = false;
  ++releases_;
}

RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor, FilterMode filter, TextureWrapMode wrap,
                             bool isShadowMap, int anisoLevel, float mipMapBias, std::string name)
    : RenderTexture(descriptor) {
  // A target without colour holds only depth; a shadow map is compared or read as depth.
  if (!descriptor.hasColor || descriptor.format != RenderTextureFormatKind::Color) {
    // Replaces the formats the delegated constructor took from colorFormat. The shadow map flag
    // matters to the format only in this branch, where it picks Shadowmap over Depth.
    format_ = descriptor.format == RenderTextureFormatKind::Shadowmap || isShadowMap ? RenderTextureFormat::Shadowmap
                                                                                     : RenderTextureFormat::Depth;
    graphicsFormat_ = GraphicsFormat::None;
    sRGB_ = false;
  }
  isShadowMap_ = isShadowMap;
  anisoLevel_ = anisoLevel;
  mipMapBias_ = mipMapBias;
  filter_ = filter;
  wrap_ = wrap;
  setName(std::move(name));
}

}  // namespace engine
