#pragma once
// The pipeline's stock object-drawing pass: draws the camera's visible renderers whose shader has
// a pass with one of the tags, filtered by queue range and layers, sorted for opaque or
// transparent drawing, with an optional stencil override (state and reference).
#include <string>
#include <vector>

#include "engine/graphics/StencilState.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/ScriptableRenderPass.h"

namespace engine {

class DrawObjectsPass : public ScriptableRenderPass {
 public:
  DrawObjectsPass(std::string profilerTag, std::vector<std::string> shaderTags, bool opaque, RenderPassEvent event,
                  RenderQueueRange renderQueueRange, int layerMask, const StencilState& stencilState, int stencilReference);

  void Execute(ScriptableRenderContext& context, RenderingData& renderingData) override;

  const std::vector<std::string>& shaderTags() const { return shaderTags_; }
  bool isOpaque() const { return opaque_; }
  const FilteringSettings& filteringSettings() const { return filtering_; }
  const RenderStateBlock& renderStateBlock() const { return stateBlock_; }

 private:
  std::vector<std::string> shaderTags_;
  bool opaque_;
  FilteringSettings filtering_;
  RenderStateBlock stateBlock_;
};

}  // namespace engine
