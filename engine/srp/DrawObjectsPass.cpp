/*
 * Draws the renderers that match a set of shader tags, a queue range and a layer mask. The
 * constructor fixes the filter and the optional stencil override, and Execute combines them with
 * the camera's data for each call.
 */
#include "engine/srp/DrawObjectsPass.h"

#include "engine/srp/ScriptableRenderContext.h"

namespace engine {

DrawObjectsPass::DrawObjectsPass(std::string profilerTag, std::vector<std::string> shaderTags, bool opaque,
                                 RenderPassEvent event, RenderQueueRange renderQueueRange, int layerMask,
                                 const StencilState& stencilState, int stencilReference)
    : shaderTags_(std::move(shaderTags)), opaque_(opaque) {
  profilingName = std::move(profilerTag);
  renderPassEvent = event;
  filtering_.renderQueueRange = renderQueueRange;
  filtering_.layerMask = layerMask;
  // A state with its test switched off leaves the shaders' own stencil settings alone.
  if (stencilState.enabled) {
    stateBlock_.mask = RenderStateMask::Stencil;
    stateBlock_.stencilState = stencilState;
    stateBlock_.stencilReference = stencilReference;
  }
}

void DrawObjectsPass::Execute(ScriptableRenderContext& context, RenderingData& renderingData) {
  // Built anew on each call because the opaque order comes from the camera being rendered;
  // transparent objects use the common transparent order whatever the camera.
  DrawingSettings drawing;
  drawing.shaderPassNames = shaderTags_;
  drawing.sorting = opaque_ ? renderingData.cameraData.defaultOpaqueSortFlags : SortingCriteria::CommonTransparent;
  context.DrawRenderers(drawing, filtering_, &stateBlock_);
}

}  // namespace engine
