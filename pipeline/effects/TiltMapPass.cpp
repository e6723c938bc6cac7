/*
 * Runs one opaque draw with the shader globals for view and view-projection temporarily replaced.
 * Setup builds the two replacement matrices from the registered proxy and the camera's projection;
 * Execute sets them, draws, and then puts the camera's own values back. Setup must therefore run
 * before Execute for the same camera.
 */
#include "pipeline/effects/TiltMapPass.h"

#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "pipeline/effects/MatrixUtils.h"
#include "pipeline/effects/PassCommandBuffer.h"

namespace Lumeth::Rendering {

ICameraCastPointProxy* TiltMapPass::m_Unit = nullptr;

int TiltMapPass::viewMatrix() {
  static const int id = engine::Shader::PropertyToID(engine::BuiltinShaderGlobals::ViewMatrix);
  return id;
}

int TiltMapPass::viewAndProjectionMatrix() {
  static const int id = engine::Shader::PropertyToID(engine::BuiltinShaderGlobals::ViewAndProjectionMatrix);
  return id;
}

TiltMapPass::TiltMapPass() {
  renderPassEvent = engine::RenderPassEvents::AfterRenderingSkybox;
  profilingName = "TiltMapPass";
  m_FilteringSettings.renderQueueRange = engine::RenderQueueRange::opaque();
  // All bits are set, so no layer is filtered out; the rendering layer mask below does the same.
  m_FilteringSettings.layerMask = -1;
  m_FilteringSettings.renderingLayerMask = 0xFFFFFFFFu;
  m_FilteringSettings.excludeMotionVectorObjects = false;
}

bool TiltMapPass::Setup(engine::RenderingData& renderingData) {
  if (!m_Unit) return false;
  const engine::Camera* camera = renderingData.cameraData.camera;
  // Other cameras still get the draw, but Execute leaves their matrices alone, so nothing is
  // computed here.
  if (!camera || renderingData.cameraData.cameraType != engine::CameraType::Game) return true;
  // Straight down over the cast point, world +z at the top of the view.
  worldToCameraMatrix = MatrixUtils::BuildWorldToCameraMatrixDirect(m_Unit->CastPoint(), engine::Vector3{0, -1, 0},
                                                                    engine::Vector3{0, 0, 1});
  // The view matrix is on the right, so it applies first; only the view differs from the camera's
  // own product restored in Execute.
  VP_Mat = engine::GetGPUProjectionMatrix(camera->projectionMatrix(), false) * worldToCameraMatrix;
  return true;
}

void TiltMapPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  const engine::Camera* camera = renderingData.cameraData.camera;
  const bool game = camera && renderingData.cameraData.cameraType == engine::CameraType::Game;
  const std::string view = engine::Shader::IDToName(viewMatrix());
  const std::string viewProjection = engine::Shader::IDToName(viewAndProjectionMatrix());
  PassCommandBuffer cmd("TiltMapPass");
  {
    engine::ProfilingScope scope(cmd.get(), m_ProfilingSampler);
    engine::DrawingSettings drawing;
    drawing.shaderPassNames = {m_ShaderTagId};
    drawing.sorting = renderingData.cameraData.defaultOpaqueSortFlags;
    if (game) {
      cmd->SetGlobalMatrix(view, worldToCameraMatrix);
      cmd->SetGlobalMatrix(viewProjection, VP_Mat);
      // The draws below go to the context directly, so the matrices must be submitted before them
      // and not wait in the command buffer.
      context.ExecuteCommandBuffer(*cmd);
      cmd->Clear();
    }
    context.DrawRenderers(drawing, m_FilteringSettings);
  }
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
  if (game) {
    // Nothing was saved beforehand; the values are recomputed from the camera, with the same
    // projection call as in Setup.
    const engine::Matrix4x4 cameraView = camera->worldToCameraMatrix();
    cmd->SetGlobalMatrix(view, cameraView);
    cmd->SetGlobalMatrix(viewProjection, engine::GetGPUProjectionMatrix(camera->projectionMatrix(), false) * cameraView);
    context.ExecuteCommandBuffer(*cmd);
  }
}

}  // namespace Lumeth::Rendering
