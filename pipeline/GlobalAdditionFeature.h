#pragma once
// The renderer feature that adds the game's own passes: per camera it publishes the global
// lighting and fog values, picks the shadow mode (the custom character shadow map, planar
// shadows or the pipeline's main-light shadows) and enqueues its passes in a fixed order.
#include <memory>

#include "engine/graphics/StencilState.h"
#include "engine/srp/DrawObjectsPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererFeature.h"
#include "pipeline/GlobalParamsPass.h"
#include "pipeline/ShadowCasterPass.h"
#include "pipeline/effects/CaptureScreenPass.h"
#include "pipeline/effects/PostEffectPass.h"
#include "pipeline/effects/SkyBoxPass.h"
#include "pipeline/effects/TiltMapPass.h"
#include "pipeline/effects/VolumetricCloudPass.h"

namespace Lumeth::Rendering {

class GlobalAdditionFeature final : public engine::ScriptableRendererFeature {
 public:
  static int _PlanarShadowStrength();  // nothing publishes it
  static int _ShadowDistanceSqr();
  static constexpr int LAYERMASK_EVERYTHING = -1;
  static engine::StencilState STENCILSTATE_DEFAULT() { return engine::StencilState::defaultValue(); }
  static constexpr int STENCILREF_DEFAULT = 0;

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

  std::unique_ptr<GlobalParamsPass> m_GlobalParamsPass;
  std::unique_ptr<ShadowCasterPass> m_ShadowCasterPass;
  std::unique_ptr<engine::DrawObjectsPass> m_AlphaClipPreZPass;
  std::unique_ptr<engine::DrawObjectsPass> m_PlanarShadowPass;
  std::unique_ptr<engine::DrawObjectsPass> m_TransparentBackPass;
  std::unique_ptr<engine::DrawObjectsPass> m_TransparentFrontPass;

  static void RegisterType();

  // The sky, tilt-map, cloud, capture and post-effect passes, each enqueued when its set-up
  // step answers true.
  std::unique_ptr<SkyBoxPass> m_SkyBoxPass;
  std::unique_ptr<TiltMapPass> m_TiltMapPass;
  std::unique_ptr<VolumetricCloudPass> m_VolumetricCloudPass;
  std::unique_ptr<CaptureScreenPass> m_CaptureScreenPass;
  std::unique_ptr<PostEffectPass> m_PostEffectPass;
};

}  // namespace Lumeth::Rendering
