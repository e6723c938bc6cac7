#pragma once
// The size and format of a render target.
namespace engine {

enum class RenderTextureFormatKind { Color = 0, Depth = 1, Shadowmap = 2 };

struct RenderTextureDescriptor {
  int width = 0;
  int height = 0;
  int depthBufferBits = 24;
  int msaaSamples = 1;
  RenderTextureFormatKind format = RenderTextureFormatKind::Color;
};

}  // namespace engine
