/*
 * Draws the renderers whose shaders carry one of the given pass tags, within one queue range and a
 * layer mask. The constructor fixes the tags and the filter once; each Execute builds new drawing
 * settings from them and, for opaque queues, takes the sort order from the camera being rendered.
 */
#include "engine/srp/RenderObjects.h"

#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/ScriptableRenderContext.h"

namespace engine {

std::vector<std::string> RenderObjectsPass::DefaultShaderTags() {
  return {RenderPipelineAsset::UnlitTag, RenderPipelineAsset::ForwardLitTag, RenderPipelineAsset::ForwardLitLegacyTag};
}

RenderObjectsPass::RenderObjectsPass(std::string profilerTag, RenderPassEvent event,
                                     const std::vector<std::string>& passNames, RenderQueueType queueType,
                                     int layerMask, const CustomCameraSettings& cameraSettings)
    : shaderTags_(passNames.empty() ? DefaultShaderTags() : passNames),
      queueType_(queueType),
      cameraSettings_(cameraSettings) {
  profilingName = std::move(profilerTag);
  renderPassEvent = event;
  // The two ranges meet without overlap: queue 2500 is still drawn by an opaque pass, 2501 only by
  // a transparent one.
  filtering_.renderQueueRange =
      queueType == RenderQueueType::Transparent ? RenderQueueRange::transparent() : RenderQueueRange::opaque();
  filtering_.layerMask = layerMask;
}

void RenderObjectsPass::Execute(ScriptableRenderContext& context, RenderingData& renderingData) {
  DrawingSettings drawing;
  drawing.shaderPassNames = shaderTags_;
  drawing.sorting = queueType_ == RenderQueueType::Transparent ? SortingCriteria::CommonTransparent
                                                                : renderingData.cameraData.defaultOpaqueSortFlags;
  context.DrawRenderers(drawing, filtering_);
}

}  // namespace engine
