#pragma once
// The custom character shadow map. Scene behaviours register their renderers per unit; for each
// camera the hub calls Setup, which fits the light around every registered renderer, keeps a
// square 16-bit depth map sized by quality level and switches the pipeline's main-light shadows
// off and "_USE_CUSTOM_SHADOW" on. The pass then draws the renderers' "CustomShadowCaster"
// passes into the map (culled by the light's own frustum) and publishes the map, its matrix,
// its size and the camera's matrices back. Without casters it only declares the map empty.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Renderer.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/RTHandle.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "pipeline/ShadowBoundUtils.h"
#include "pipeline/ShadowSettings.h"
#include "pipeline/ShadowUnit.h"

namespace Lumeth::Rendering {

class ShadowVolume;

class ShadowCasterPass final : public engine::ScriptableRenderPass {
 public:
  // The engine's built-in view, projection and view-projection globals.
  struct ShaderPropertyId {
    static int viewMatrix();
    static int projectionMatrix();
    static int viewAndProjectionMatrix();
  };
  static int qmtx_LightViewProjectionMatrix();
  static int qmtx_CustomShadowmapSize();
  static int _CustomShadowmap();
  static int qmtx_ShadowCoordOffset();  // nothing publishes it
  static int qmtx_ShadowParams();       // nothing publishes it

  // The registry: every unit's renderers, in registration order.
  using UnitEntry = std::pair<ShadowUnit*, std::vector<engine::Handle<engine::Renderer>>>;
  static std::vector<UnitEntry>& m_Units();
  // Sets the unit's renderers (replacing its earlier entry in place).
  static void RegisterUnit(ShadowUnit* unit, const std::vector<engine::Renderer*>& renderers);
  static void UnregisterUnit(ShadowUnit* unit);

  ShadowCasterPass();
  ~ShadowCasterPass() override;
  ShadowCasterPass(const ShadowCasterPass&) = delete;
  ShadowCasterPass& operator=(const ShadowCasterPass&) = delete;

  // Per camera, before the hub enqueues the pass.
  void Setup(engine::RenderingData& renderingData);
  void SetupForEmptyRendering() { m_CreateEmptyShadowmap = true; }
  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void FrameCleanup(engine::CommandBuffer&) override {}
  // Releases the map.
  void Dispose();

  std::vector<engine::Renderer*> m_Renderers;
  std::vector<std::string> m_ShaderTagIdList{"CustomShadowCaster"};
  engine::FilteringSettings m_FilteringSettings;
  std::string profilingSampler = "Custom Shadow Pass";
  engine::RTHandle shadowMap;
  bool m_CreateEmptyShadowmap = true;
  ShadowSettings s_ShadowSettings;
  bool m_ForceShadowPointSampling = false;
  std::unique_ptr<ShadowBoundUtils> shadowBoundUtils;

  static void ResetForTests() { m_Units().clear(); }

 private:
  // The map's description for a size on this device.
  engine::RenderTextureDescriptor MapDescriptor(int size) const;
  bool drawsForCamera_ = true;  // the camera set up last is a game or scene-view camera
};

}  // namespace Lumeth::Rendering
