#pragma once
// The size and format of a render target.
namespace engine {

enum class RenderTextureFormatKind { Color = 0, Depth = 1, Shadowmap = 2 };
// How a depth target is sampled: compared against a reference depth, read raw, or not at all.
enum class ShadowSamplingMode { CompareDepths = 0, RawDepth = 1, None = 2 };

// Colour formats of render targets, by the engine's numbers (listed in RenderTexture.h).
enum class RenderTextureFormat : int;
enum class TextureDimension { Tex2D = 2, Tex3D = 3, Cube = 4, Tex2DArray = 5 };

struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBufferBits = 24;
  int msaaSamples = 1;
  RenderTextureFormatKind format = RenderTextureFormatKind::Color;

  // Colour format and layout of a colour target.
  RenderTextureFormat colorFormat = static_cast<RenderTextureFormat>(7);  // Default
  bool sRGB = true;
  TextureDimension dimension = TextureDimension::Tex2D;
  int volumeDepth = 1;
  int mipCount = 1;
  bool useMipMap = false;
  bool autoGenerateMips = false;
  bool enableRandomWrite = false;
  bool useDynamicScale = false;

  // The rest of the description of an allocated target.
  bool hasColor = true;  // false: a depth-only target
  ShadowSamplingMode shadowSamplingMode = ShadowSamplingMode::None;
  bool memoryless = false;
  bool operator==(const RenderTextureDescriptor&) const = default;
};

}  // namespace engine
