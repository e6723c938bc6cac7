#include "pipeline/uibatch/UIRenderPass.h"

#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderPipelineAsset.h"

namespace {
struct Shared {
  std::unique_ptr<engine::MaterialPropertyBlock> block;
  engine::Handle<engine::Material> material;
  bool loggedMissingShader = false;
};
Shared& S() {
  static Shared shared;
  return shared;
}
}  // namespace

engine::MaterialPropertyBlock* UIRenderPass::propertyBlock() { return S().block.get(); }
engine::Material* UIRenderPass::UIMat() { return S().material.get(); }

void UIRenderPass::ResetForTests() {
  auto& s = S();
  s.block.reset();
  s.material = nullptr;
  s.loggedMissingShader = false;
}

UIRenderPass::UIRenderPass(std::string profilerTag, engine::RenderPassEvent event, std::vector<std::string> shaderTags,
                           RenderQueueType queueType, int layerMask) {
  profilingName = std::move(profilerTag);
  renderPassEvent = event;
  m_FilteringSettings.renderQueueRange = queueType == RenderQueueType::Transparent
                                             ? engine::RenderQueueRange::transparent()
                                             : engine::RenderQueueRange::opaque();
  m_FilteringSettings.layerMask = layerMask;
  m_FilteringSettings.renderingLayerMask = 0xFFFFFFFFu;
  m_FilteringSettings.excludeMotionVectorObjects = false;
  if (shaderTags.empty())
    m_ShaderTagIdList = {engine::RenderPipelineAsset::UnlitTag, engine::RenderPipelineAsset::ForwardLitTag,
                         engine::RenderPipelineAsset::ForwardLitLegacyTag};
  else
    m_ShaderTagIdList = std::move(shaderTags);
  overrideMaterial = nullptr;
  overrideMaterialPassIndex = 0;
}

void UIRenderPass::Configure(engine::CommandBuffer&, const engine::RenderTextureDescriptor&) {
  auto& s = S();
  if (!s.material) {
    // Without the shader no material is made; the attempt is repeated, the log line is not.
    if (auto* shader = engine::Shader::Find(ShaderName)) {
      s.material = engine::Object::New<engine::Material>(shader);
    } else if (!s.loggedMissingShader) {
      s.loggedMissingShader = true;
      engine::Log::Error(std::string("UIRenderPass: shader \"") + ShaderName + "\" not found");
    }
  }
  if (!s.block) s.block = std::make_unique<engine::MaterialPropertyBlock>();
}
