/*
 * Sets up and issues a draw that replaces the objects' own materials with one shadow material. The
 * feature's Create builds the pass with its queue range and layer mask; Configure then allocates
 * the depth target that the constructor named, and Execute draws the filtered renderers.
 */
#include "world/ShadowOnlyFeature.h"

#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipelineAsset.h"

namespace ZRender {

int ShadowOnlyPass::s_DrawObjectPassDataPropID() {
  // The static local looks the id up once, on the first call.
  static const int id = engine::Shader::PropertyToID("_DrawObjectPassData");
  return id;
}

ShadowOnlyPass::ShadowOnlyPass(std::vector<std::string> shaderTags, bool opaque, engine::RenderPassEvent event,
                               engine::RenderQueueRange queueRange, int layerMask)
    : m_ShaderTagIdList(std::move(shaderTags)) {
  renderPassEvent = event;
  // Execute selects shader passes by these two tags, so objects with ordinary forward-lit shaders
  // are drawn.
  tagIdList = {engine::RenderPipelineAsset::ForwardLitTag, engine::RenderPipelineAsset::ForwardLitLegacyTag};
  // If the shader is not found, material stays null and Execute passes that null on as the
  // override.
  if (!material) {
    if (engine::Shader* shader = engine::Shader::Find(std::string(engine::RenderPipelineAsset::ShortName) + "/BakePlaneShadow"))
      material = engine::Object::New<engine::Material>(shader);
  }
  m_FilteringSettings.renderQueueRange = queueRange;
  m_FilteringSettings.layerMask = layerMask;
  m_RenderStateBlock.mask = engine::RenderStateMask::Everything;
  m_IsOpaque = opaque;
  // The handle needs its name before ConfigureTarget takes it and before Configure allocates under
  // that name.
  m_CameraDepthAttachment.Init("_CameraDepthAttachment");
  ConfigureTarget(colorAttachment(), m_CameraDepthAttachment);
}

// Works on a copy of the camera's descriptor, so the target keeps the camera's remaining settings,
// size included, and only the format and depth bits differ.
void ShadowOnlyPass::Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& desc) {
  engine::RenderTextureDescriptor d = desc;
  d.depthBufferBits = 0;
  d.format = engine::RenderTextureFormatKind::Depth;
  cmd.GetTemporaryRT(m_CameraDepthAttachment.name, d, engine::FilterMode::Point);
}

void ShadowOnlyPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  // Written through the reference, so the limit stays in the caller's data after this pass.
  renderingData.lightData.maxPerObjectAdditionalLightsCount = 256;
  engine::CommandBuffer* cmd = engine::CommandBufferPool::Get();
  engine::DrawingSettings drawing;
  drawing.shaderPassNames = tagIdList;
  drawing.sorting = m_IsOpaque ? renderingData.cameraData.defaultOpaqueSortFlags : engine::SortingCriteria::CommonTransparent;
  drawing.overrideMaterial = material.get();
  drawing.overrideMaterialPassIndex = 0;
  context.DrawRenderers(drawing, m_FilteringSettings, &m_RenderStateBlock);
  context.ExecuteCommandBuffer(*cmd);
  engine::CommandBufferPool::Release(cmd);
}

void ShadowOnlyFeature::Create() {
  // The layer mask is copied into the pass here, so a later change to opaqueLayerMask takes effect
  // only after another Create, which also destroys the previous pass.
  onlyPass = std::make_unique<ShadowOnlyPass>(std::vector<std::string>{"ShadowOnly"}, true,
                                              engine::RenderPassEvents::BeforeRenderingOpaques,
                                              engine::RenderQueueRange::opaque(), opaqueLayerMask);
}

}  // namespace ZRender
