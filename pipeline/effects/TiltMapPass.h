#pragma once
// Redraws the visible opaque renderers' "TiltMap" passes right after the skybox point, seen
// from straight above the registered proxy's ground point: for a game camera the engine's view
// and view-projection globals are swapped for a top-down view for these draws and put back after.
#include "engine/math/Matrix4x4.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "pipeline/effects/ICameraCastPointProxy.h"

namespace Lumeth::Rendering {

class TiltMapPass final : public engine::ScriptableRenderPass {
 public:
  // The one proxy for the process: the latest registration wins; unregistering empties the
  // slot whichever proxy is passed.
  static ICameraCastPointProxy* m_Unit;
  static void RegisterUnit(ICameraCastPointProxy* proxy) { m_Unit = proxy; }
  static void UnregisterUnit(ICameraCastPointProxy*) { m_Unit = nullptr; }
  static int viewMatrix();
  static int viewAndProjectionMatrix();

  TiltMapPass();
  bool Setup(engine::RenderingData& renderingData);
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void Dispose() {}

  engine::ProfilingSampler m_ProfilingSampler{"TiltMapPass"};
  engine::FilteringSettings m_FilteringSettings;
  const char* m_ShaderTagId = "TiltMap";
  engine::Matrix4x4 worldToCameraMatrix = engine::Matrix4x4::identity;
  engine::Matrix4x4 VP_Mat = engine::Matrix4x4::identity;
};

}  // namespace Lumeth::Rendering
