/*
 * Keeps one material and one property block for all instances and records canvas batches with
 * them. Configure makes both, and DrawBatches draws nothing until they exist. DrawUI takes a
 * pooled command buffer, sets the UI camera's viewport, matrices and shader globals, lets
 * DrawBatches record the meshes, and then reuses the buffer to set the rendering camera's matrices
 * again.
 */
#include "pipeline/uibatch/UIRenderPass.h"

#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"
#include "engine/core/Application.h"
#include "engine/core/Screen.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderMode.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/ui/Loader.h"
#include "pipeline/UIBlitPass.h"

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

// After this, UIMat and propertyBlock return null until the next Configure.
void UIRenderPass::ResetForTests() {
  auto& s = S();
  s.block.reset();
  s.material = nullptr;
  s.loggedMissingShader = false;
}

UIRenderPass::UIRenderPass(std::string profilerTag, engine::RenderPassEvent event,
                           const std::vector<std::string>& shaderTags, engine::RenderQueueType queueType,
                           int layerMask, const engine::CustomCameraSettings& cameraSettings)
    : RenderObjectsPass(std::move(profilerTag), event, shaderTags, queueType, layerMask, cameraSettings) {
  // These are copies of the base pass's tags and filters, so the two changes below do not reach
  // filtering_.
  m_ShaderTagIdList = shaderTags_;
  m_FilteringSettings = filtering_;
  m_FilteringSettings.renderingLayerMask = 0xFFFFFFFFu;
  m_FilteringSettings.excludeMotionVectorObjects = false;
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
  // The block is made even when the shader is missing, so a block alone does not mean that drawing
  // is possible; DrawBatches tests both.
  if (!s.block) s.block = std::make_unique<engine::MaterialPropertyBlock>();
}

void UIRenderPass::DrawUI(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData,
                          morvane::Core::ZGUI::Canvas& canvas) {
  engine::Camera* g = renderingData.cameraData.camera;
  engine::Camera* u = UIBlitPass::UICamera.get();
  if (!g || renderingData.cameraData.isSceneViewCamera() || renderingData.cameraData.isPreviewCamera() || !u || g == u ||
      renderingData.cameraData.targetTexture)
    return;
  engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("UIBlit");
  cmd->SetViewport(u->pixelRect());
  cmd->SetViewProjectionMatrices(u->worldToCameraMatrix(), u->projectionMatrix());
  // While playing, the viewport and matrices are submitted at once and the buffer is emptied so
  // that they are not submitted twice. Otherwise they stay in the buffer and run just ahead of the
  // draws.
  if (engine::Application::IsPlaying()) {
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
  }
  cmd->SetGlobalVector("_GlobalCharLightDir", UIBlitPass::CharLightDirFor(*u));
  cmd->SetGlobalVector(engine::Shader::IDToName(UIBlitPass::OrthoParams()),
                       engine::Vector4{u->orthographicSize() * u->aspect(), u->orthographicSize(), 0, 1});
  DrawBatches(*cmd, canvas, u->projectionMatrix());
  context.ExecuteCommandBuffer(*cmd);
  // Without this clear, the second submission below would repeat the draws.
  cmd->Clear();
  cmd->SetViewProjectionMatrices(g->worldToCameraMatrix(), engine::GetGPUProjectionMatrix(g->projectionMatrix(), false));
  context.ExecuteCommandBuffer(*cmd);
  engine::CommandBufferPool::Release(cmd);
}

void UIRenderPass::DrawBatches(engine::CommandBuffer& cmd, morvane::Core::ZGUI::Canvas& canvas,
                               engine::Matrix4x4 projection) {
  engine::Material* material = UIMat();
  engine::MaterialPropertyBlock* block = propertyBlock();
  // Before the first Configure (or without the shader) there is nothing to draw with.
  if (!material || !block) return;
  // Queue, depth states and projection go on the shared material, not on the block, so each call
  // must set them again for its own canvas.
  material->setRenderQueue(canvas.renderQueue);
  material->SetFloat("_ZWrite", 0);
  material->SetFloat("_ZTest", canvas.renderMode == engine::RenderMode::ScreenSpaceOverlay ? 6.0f : 2.0f);
  engine::Matrix4x4 model = engine::Matrix4x4::identity;
  if (canvas.renderMode == engine::RenderMode::WorldSpace) {
    // A canvas scale of 100 gives a model scale of 0.1. The projection passed in is used unchanged
    // on this path.
    model = engine::Matrix4x4::TRS(canvas.localPosition(), canvas.localRotation(), canvas.localScale() * 0.001f);
  } else {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const engine::Vector3 scale = canvas.localScale();
    // The passed projection is replaced here and the model stays identity. On a screen 1920 wide,
    // a scale.x of 1 spans -960 to 960 and a scale.x of 0.5 spans -480 to 480, so a smaller canvas
    // scale makes the batches appear larger.
    projection = engine::GetGPUProjectionMatrix(
        engine::Matrix4x4::Ortho(-w * scale.x / 2, w * scale.x / 2, -h * scale.y / 2, h * scale.y / 2, -10, 10), true);
  }
  material->SetMatrix("_UIProjection", projection);
  if (!canvas.batchs) return;
  for (morvane::Core::ZGUI::BatchBase* batch : canvas.batchs->batches) {
    if (!batch) continue;
    // Apply runs before the mesh is fetched, so the checks below see the batch's state after it.
    batch->Apply();
    engine::Mesh* mesh = batch->mesh.get();
    if (!mesh || mesh->vertexCount() == 0) continue;
    // The block is reused by every batch. Without the clear, a batch with two textures drawn after
    // one with five would still carry the earlier _t2 to _t4.
    block->Clear();
    // The texture index picks the shader name, so a null texture leaves its own slot unset without
    // shifting the others. Textures after the eighth are not bound.
    for (std::size_t i = 0; i < blockNames.size() && i < batch->textures.size(); ++i) {
      const auto& texture = batch->textures[i];
      if (engine::Texture* t = texture ? texture->nativeTexture() : nullptr) block->SetTexture(blockNames[i], t);
    }
    block->SetVectorArray("MatParams", batch->MatParams);
    cmd.DrawMesh(mesh, model, material, 0, 0, block);
  }
}
