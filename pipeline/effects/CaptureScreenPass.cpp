/*
 * Keeps a static list of units waiting for a screen image and serves them all in one go from a
 * single command buffer. Units record their commands in OnCapture, and the buffer is executed once
 * after the last of them.
 */
#include "pipeline/effects/CaptureScreenPass.h"

#include <algorithm>

#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderer.h"
#include "pipeline/effects/PassCommandBuffer.h"

namespace Lumeth::Rendering {

std::vector<CaptureScreenUnit*> CaptureScreenPass::m_Units;

void CaptureScreenPass::RegisterUnit(CaptureScreenUnit* unit) {
  // Null and units already waiting are ignored, so a unit is served once per round.
  if (unit && std::find(m_Units.begin(), m_Units.end(), unit) == m_Units.end()) m_Units.push_back(unit);
}

void CaptureScreenPass::UnregisterUnit(CaptureScreenUnit* unit) { std::erase(m_Units, unit); }

CaptureScreenPass::CaptureScreenPass() {
  renderPassEvent = engine::RenderPassEvents::BeforeRenderingPostProcessing;
  profilingName = "CaptureScreenPass";
}

void CaptureScreenPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
  // Leaving here keeps the waiting units for a later camera.
  if (!renderer) return;
  PassCommandBuffer cmd("CaptureScreenPass");
  const engine::RenderTargetIdentifier color = renderer->cameraColorTarget();
  {
    engine::ProfilingScope scope(cmd.get(), m_ProfilingSampler);
    // A unit may unregister itself while it is served.
    const std::vector<CaptureScreenUnit*> units = m_Units;
    for (CaptureScreenUnit* unit : units) unit->OnCapture(*cmd, color, renderingData.cameraData.cameraTargetDescriptor);
    // Empties the list, so Setup returns false until a unit registers again.
    m_Units.clear();
  }
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
}

}  // namespace Lumeth::Rendering
