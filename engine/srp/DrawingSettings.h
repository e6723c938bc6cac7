#pragma once
// What a culled-renderer draw takes: the pass tags ("LightMode") to draw, sort flags, an override
// material (its pass 0 by default), the queue range and layers to keep, and a state block.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/StencilState.h"
#include "engine/srp/RenderingData.h"

namespace engine {

class Material;

struct DrawingSettings {
  std::vector<std::string> shaderPassNames;
  SortingCriteria sorting = SortingCriteria::CommonOpaque;
  Material* overrideMaterial = nullptr;
  int overrideMaterialPassIndex = 0;
  bool enableInstancing = true;
  bool enableDynamicBatching = false;
};

struct RenderQueueRange {
  int lowerBound = 0;
  int upperBound = 5000;
  static RenderQueueRange opaque() { return {0, 2500}; }
  static RenderQueueRange transparent() { return {2501, 5000}; }
  static RenderQueueRange all() { return {0, 5000}; }
  bool Contains(int queue) const { return lowerBound <= queue && queue <= upperBound; }
};

struct FilteringSettings {
  RenderQueueRange renderQueueRange = RenderQueueRange::all();
  int layerMask = -1;
  uint32_t renderingLayerMask = 0xFFFFFFFFu;
  bool excludeMotionVectorObjects = false;
};

enum class RenderStateMask { Nothing = 0, Blend = 1, Raster = 2, Depth = 4, Stencil = 8, Everything = 15 };

struct RenderStateBlock {
  RenderStateMask mask = RenderStateMask::Nothing;
  // Used when the mask holds Stencil.
  StencilState stencilState;
  int stencilReference = 0;
};

}  // namespace engine
