#pragma once
// Textures the device renders into: a size, a colour format (or depth only) and the bits of
// their depth buffer. Draws into them are noted in the frame record under their name; 8-bit
// colour targets keep CPU pixels once bound (see EnsureImage).
//
// The temporary pool hands out render textures by size, depth bits and format: GetTemporary
// reuses a released texture of the same description, else makes one; ReleaseTemporary gives it
// back (it stays alive for the next taker). Main thread.
#include <cstddef>
#include <string>

#include "engine/core/Object.h"
#include "engine/graphics/RenderBuffer.h"
#include "engine/graphics/RenderTextureDescriptor.h"
#include "engine/graphics/Texture.h"

namespace engine {

// Render-texture formats by the engine's numbers.
enum class RenderTextureFormat : int {
  ARGB32 = 0,
  Depth = 1,
  ARGBHalf = 2,
  Shadowmap = 3,
  RGB565 = 4,
  Default = 7,
  DefaultHDR = 9,
  RGB111110Float = 22,
};

// Device formats (a subset, by the engine's numbers); None for depth-only textures.
enum class GraphicsFormat : int {
  None = 0,
  R8G8B8A8_SRGB = 4,
  R8G8B8A8_UNorm = 8,
  R16G16B16A16_SFloat = 48,
  B10G11R11_UFloatPack32 = 74,
  R5G6B5_UNormPack16 = 68,
};

enum class RenderTextureReadWrite { Default = 0, Linear = 1, sRGB = 2 };

struct GraphicsFormatUtility {
  // The device format of a render-texture format; sRGB picks the sRGB variant where one exists.
  static GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool isSRGB);
};

class RenderTexture final : public Texture {
 public:
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default,
                RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
  RenderTexture(int width, int height, int depth, GraphicsFormat format);

  // Bits of the depth buffer (0, 16, 24 or 32).
  int depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }
  GraphicsFormat graphicsFormat() const { return graphicsFormat_; }
  bool sRGB() const { return sRGB_; }
  bool isDepthOnly() const { return format_ == RenderTextureFormat::Depth || format_ == RenderTextureFormat::Shadowmap; }

  static RenderTexture* GetTemporary(int width, int height, int depthBuffer, GraphicsFormat format);
  static RenderTexture* GetTemporary(int width, int height, int depthBuffer = 0,
                                     RenderTextureFormat format = RenderTextureFormat::Default,
                                     RenderTextureReadWrite readWrite = RenderTextureReadWrite::Default);
  // Gives a texture taken from the pool back; anything else is refused with an engine error.
  static void ReleaseTemporary(RenderTexture* texture);
  // True while the texture is taken from the pool and not given back.
  static bool IsTemporaryInUse(const RenderTexture* texture);
  // Textures the pool holds, taken or not (destroyed ones drop out).
  static std::size_t TemporaryCount();
  // Tests: the pool forgets its textures (they stay alive until destroyed).
  static void ResetForTests();

  // A render target made from a descriptor (its size, depth bits and colour format); it is
  // created on the device by Create and given back by Release, after which it can be created
  // again.
  explicit RenderTexture(const RenderTextureDescriptor& descriptor);
  const RenderTextureDescriptor& descriptor() const { return descriptor_; }
  bool Create();
  void Release();
  bool IsCreated() const { return created_; }
  // Times its device memory was given back (tests).
  int releaseCount() const { return releases_; }

  // A target allocated for the pipeline from its full description, with the sampling it was
  // made for and whether it holds a shadow map.
  RenderTexture(const RenderTextureDescriptor& descriptor, FilterMode filter, TextureWrapMode wrap, bool isShadowMap,
                int anisoLevel, float mipMapBias, std::string name);
  bool isShadowMap() const { return isShadowMap_; }
  int anisoLevel() const { return anisoLevel_; }
  float mipMapBias() const { return mipMapBias_; }

  // Pixels and binding. An 8-bit colour target keeps its pixels in a CPU image (RGBA32 level 0,
  // one element) from the first time it is bound as a render target, so region copies and read
  // backs move real pixels; other formats keep none. There is no rasteriser: draws into a target
  // are recorded, they do not change its pixels. Release gives the pixels back; binding again
  // makes fresh zeroed ones.
  bool EnsureImage();
  bool hasPixels() const { return image_ != nullptr; }
  RenderBuffer colorBuffer() { return RenderBuffer{Handle<RenderTexture>(this), false}; }
  RenderBuffer depthBuffer() { return RenderBuffer{Handle<RenderTexture>(this), true}; }
  // The render target bound now (null: the screen or a texture that is not a render texture);
  // setting it binds its colour and depth buffers.
  static RenderTexture* active();
  static void setActive(RenderTexture* texture);

 private:
  int depth_ = 0;
  RenderTextureFormat format_ = RenderTextureFormat::Default;
  GraphicsFormat graphicsFormat_ = GraphicsFormat::R8G8B8A8_SRGB;
  bool sRGB_ = true;
  RenderTextureDescriptor descriptor_;
  bool created_ = false;
  int releases_ = 0;
  bool isShadowMap_ = false;
  int anisoLevel_ = 1;
  float mipMapBias_ = 0.0f;
};

}  // namespace engine
