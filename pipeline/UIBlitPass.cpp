/*
 * Draws the UI camera's transparent renderers on top of the image a game camera has just produced.
 * A hook on the UI package's stage camera stores the UI camera in a static handle, and Execute
 * reads that handle for each game camera. Execute records state into one pooled command buffer and
 * submits it before each draw, so every draw sees the matrices and globals meant for it. The game
 * camera's matrices are submitted last.
 */
#include "pipeline/UIBlitPass.h"

#include "engine/core/Application.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Root.h"
#include "pipeline/GlobalParamsPass.h"
#include "pipeline/GlobalParamsVolume.h"

namespace {
// Id of the installed stage-camera hook; 0 means none is installed.
int g_stageHook = 0;
}

int UIBlitPass::_GlobalCharLightDir() {
  static const int id = engine::Shader::PropertyToID("_GlobalCharLightDir");
  return id;
}

int UIBlitPass::OrthoParams() {
  static const int id = engine::Shader::PropertyToID("_OrthoParams");
  return id;
}

UIBlitPass::UIBlitPass(std::string profilerTag, engine::RenderPassEvent event, const std::vector<std::string>& passNames,
                       engine::RenderQueueType queueType, int layerMask, const engine::CustomCameraSettings& cameraSettings)
    : RenderObjectsPass(std::move(profilerTag), event, passNames, queueType, layerMask, cameraSettings) {
  // The frame record names the pass by its class, like the passes of the other features.
  profilingName.clear();
}

// Without a volume stack the angle stays zero, so the result then depends on the camera's forward
// axis alone.
engine::Vector4 UIBlitPass::CharLightDirFor(const engine::Camera& ui) {
  engine::Vector3 angle{0, 0, 0};
  if (engine::VolumeManager::stack)
    angle = engine::VolumeManager::stack->GetComponent<Lumeth::Rendering::GlobalParamsVolume>()->globalCharLightAngle.value;
  return Lumeth::Rendering::GlobalParamsPass::CharLightDir(angle, ui.transform()->forward());
}

void UIBlitPass::InstallStageHook() {
  // Removing the previous hook first keeps a single one installed, however often the feature is
  // created.
  if (g_stageHook) engine::ui::StageCamera::RemoveEnabledHook(g_stageHook);
  g_stageHook = engine::ui::StageCamera::AddEnabledHook([](engine::ui::StageCamera& stage) {
    UICamera = engine::Handle<engine::Camera>(stage.camera());
  });
}

void UIBlitPass::ResetForTests() {
  if (g_stageHook) engine::ui::StageCamera::RemoveEnabledHook(g_stageHook);
  g_stageHook = 0;
  UICamera = nullptr;
}

void UIBlitPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  using engine::RenderBufferLoadAction;
  using engine::RenderBufferStoreAction;
  engine::Camera* g = renderingData.cameraData.camera;
  engine::Camera* u = UICamera.get();
  // Skips editor views, cameras that render into a texture, and frames without a live UI camera.
  // The g == u test stops the UI camera from being composited over itself.
  if (!g || renderingData.cameraData.isSceneViewCamera() || renderingData.cameraData.isPreviewCamera() || !u || g == u ||
      renderingData.cameraData.targetTexture)
    return;
  engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("UIBlit");
  // With the remove-all switch on, the pass binds its target itself and starts from opaque black.
  // Otherwise it keeps the colour already drawn and clears depth alone, so scene depth cannot hide
  // the UI.
  if (engine::ScriptableRenderer::removeAllPasses) {
    cmd->SetRenderTarget({}, RenderBufferLoadAction::DontCare, RenderBufferStoreAction::Store,
                         RenderBufferLoadAction::DontCare, RenderBufferStoreAction::DontCare);
    cmd->ClearRenderTarget(true, true, engine::Color{0, 0, 0, 1});
  } else {
    cmd->ClearRenderTarget(true, false, engine::Color{0, 0, 0, 0});
  }
  cmd->SetViewMatrix(u->worldToCameraMatrix());
  engine::Camera::CullingParameters cullingParameters;
  // A UI camera that cannot cull draws nothing, but the game camera's matrices still come back.
  if (u->TryGetCullingParameters(cullingParameters)) {
    const engine::CullingResults ui = context.Cull(cullingParameters);
    engine::FilteringSettings filtering;
    filtering.renderQueueRange = engine::RenderQueueRange::transparent();
    filtering.layerMask = u->cullingMask();
    // In play mode a depth-only draw comes before the colour draw. The matrices have to be
    // executed before DrawRenderers is called, and the buffer is then cleared so the same commands
    // are not submitted twice.
    if (engine::Application::IsPlaying()) {
      cmd->SetViewProjectionMatrices(u->worldToCameraMatrix(), u->projectionMatrix());
      context.ExecuteCommandBuffer(*cmd);
      cmd->Clear();
      engine::DrawingSettings depthOnly;
      depthOnly.shaderPassNames = m_ShaderTagIdListDepthOnlyUI;
      depthOnly.sorting = engine::SortingCriteria::CommonTransparent;
      // Limits the depth-only draw to renderers on the first rendering layer bit.
      filtering.renderingLayerMask = 1;
      context.DrawRenderers(ui, depthOnly, filtering);
    } else {
      cmd->SetViewProjectionMatrices(u->worldToCameraMatrix(), u->projectionMatrix());
    }
    cmd->SetGlobalVector("_GlobalCharLightDir", CharLightDirFor(*u));
    // Holds half the view's width and height: an orthographic size of 5 with an aspect of 2 gives
    // (10, 5, 0, 1).
    cmd->SetGlobalVector(engine::Shader::IDToName(OrthoParams()),
                         engine::Vector4{u->orthographicSize() * u->aspect(), u->orthographicSize(), 0, 1});
    context.ExecuteCommandBuffer(*cmd);
    cmd->Clear();
    engine::DrawingSettings mainDraw;
    mainDraw.shaderPassNames = shaderTags_;
    mainDraw.sorting = engine::SortingCriteria::CommonTransparent;
    mainDraw.enableDynamicBatching = true;
    // The filter object is shared with the depth-only draw, so the mask has to be widened to all
    // layers again here.
    filtering.renderingLayerMask = 0xFFFFFFFFu;
    context.DrawRenderers(ui, mainDraw, filtering);
  }
  // If culling failed, nothing recorded above has been executed, and this drops it; only the game
  // camera's matrices are then submitted.
  cmd->Clear();
  cmd->SetViewProjectionMatrices(g->worldToCameraMatrix(), engine::GetGPUProjectionMatrix(g->projectionMatrix(), false));
  context.ExecuteCommandBuffer(*cmd);
  engine::CommandBufferPool::Release(cmd);
}
