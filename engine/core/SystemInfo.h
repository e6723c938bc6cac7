#pragma once
// What the process knows about the device it runs on. The headless player has no GPU and
// reports the null device; a host or a test sets other values to stand in for a real device.
#include <string>
#include <vector>

#include "engine/graphics/RenderTextureDescriptor.h"

namespace engine {

enum class RenderTextureFormat : int;  // engine/graphics/RenderTexture.h

// The engine's numbering of graphics APIs (the values are part of its interface).
enum class GraphicsDeviceType : int {
  Direct3D11 = 2,
  Null = 4,
  OpenGLES2 = 8,
  OpenGLES3 = 11,
  XboxOne = 14,
  Metal = 16,
  OpenGLCore = 17,
  Direct3D12 = 18,
  Vulkan = 21,
};

struct SystemInfoState {
  GraphicsDeviceType graphicsDeviceType = GraphicsDeviceType::Null;
  std::string deviceName;  // empty: the host's name
  // Render-texture formats the device cannot render into (every other one it can). A device
  // without Shadowmap here samples depth targets with a depth comparison.
  std::vector<RenderTextureFormat> unsupportedRenderTextureFormats;
  // Depth goes from 1 at the near plane to 0 at the far plane.
  bool usesReversedZBuffer = false;
  // Texture coordinates start at the top row, so projections rendering into a texture flip y.
  bool graphicsUVStartsAtTop = false;
  // The active graphics tier asks for point-filtered shadow maps on Metal.
  bool metalShadowsUsePointFiltering = false;
  // How many colour targets the device can render into at once.
  int supportedRenderTargetCount = 8;
};

class SystemInfo {
 public:
  static SystemInfoState& State();
  static GraphicsDeviceType graphicsDeviceType() { return State().graphicsDeviceType; }
  // The device's name: the one set in the state, else the host name.
  static std::string deviceName();
  static void Reset() { State() = SystemInfoState{}; }
  static bool SupportsRenderTextureFormat(RenderTextureFormat format);

  static bool usesReversedZBuffer() { return State().usesReversedZBuffer; }
  static bool graphicsUVStartsAtTop() { return State().graphicsUVStartsAtTop; }
  static bool metalShadowsUsePointFiltering() { return State().metalShadowsUsePointFiltering; }
  static int supportedRenderTargetCount() { return State().supportedRenderTargetCount; }
};

}  // namespace engine
