#pragma once
// The size and format of a render target.
namespace engine {

enum class RenderTextureFormatKind { Color = 0, Depth = 1, Shadowmap = 2 };
// How a depth target is sampled: compared against a reference depth, read raw, or not at all.
enum class ShadowSamplingMode { CompareDepths = 0, RawDepth = 1, None = 2 };
enum class TextureDimension { Tex2D = 2, Tex3D = 3, Cube = 4, Tex2DArray = 5 };

struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBufferBits = 24;
  int msaaSamples = 1;
  RenderTextureFormatKind format = RenderTextureFormatKind::Color;
  // The full description of an allocated target.
  int volumeDepth = 1;
  bool hasColor = true;  // false: a depth-only target
  TextureDimension dimension = TextureDimension::Tex2D;
  ShadowSamplingMode shadowSamplingMode = ShadowSamplingMode::None;
  bool enableRandomWrite = false;
  bool useMipMap = false;
  bool useDynamicScale = false;
  bool memoryless = false;
  bool operator==(const RenderTextureDescriptor&) const = default;
};

}  // namespace engine
