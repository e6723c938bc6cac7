/*
 * Creates the game's render passes once and decides for each camera which of them to queue.
 * AddRenderPasses first runs the global parameter pass directly, since it only publishes values
 * and is never queued, then settles the shadow mode, then queues the sky, cloud, transparent and
 * screen passes. The choices come from the current volume stack, and a missing stack counts as
 * every volume being off. The feature owns the passes while the renderer receives raw pointers, so
 * they must outlive the rendering of the queue.
 */
#include "pipeline/GlobalAdditionFeature.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/Volume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/ShadowVolume.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/SkyboxVolume.h"

namespace Lumeth::Rendering {

using engine::RenderPassEvents::BeforeRenderingOpaques;
using engine::RenderPassEvents::BeforeRenderingTransparents;
using engine::RenderQueueRange;
using engine::StencilState;

int GlobalAdditionFeature::_PlanarShadowStrength() {
  static const int id = engine::Shader::PropertyToID("_PlanarShadowStrength");
  return id;
}

int GlobalAdditionFeature::_ShadowDistanceSqr() {
  static const int id = engine::Shader::PropertyToID("_ShadowDistanceSqr");
  return id;
}

// Builds every pass anew. Calling it again destroys the earlier passes, so it must not run while a
// renderer still holds pointers to them.
void GlobalAdditionFeature::Create() {
  m_GlobalParamsPass = std::make_unique<GlobalParamsPass>();
  m_ShadowCasterPass = std::make_unique<ShadowCasterPass>();
  // Starts from the default state and only switches the stencil off, leaving the pre-pass without
  // a stencil test.
  StencilState off = STENCILSTATE_DEFAULT();
  off.enabled = false;
  m_AlphaClipPreZPass = std::make_unique<engine::DrawObjectsPass>(
      "AlphaClipPreZPass", std::vector<std::string>{"AlphaClipPreZ"}, true, BeforeRenderingOpaques,
      RenderQueueRange::opaque(), LAYERMASK_EVERYTHING, off, 0);
  m_SkyBoxPass = std::make_unique<SkyBoxPass>();
  m_TiltMapPass = std::make_unique<TiltMapPass>();
  // The first shadow fragment on a pixel sets stencil bit 7; later ones fail the not-equal test,
  // so overlapping planar shadows do not darken twice.
  StencilState once;
  // Only bit 7 is read or written, so the other bits survive. A pixel holding 5 passes (0 against
  // 128) and becomes 133; the next fragment compares 128 with 128 and fails. A fragment that fails
  // the depth test keeps the stencil, so a hidden one does not block a later visible one.
  once.enabled = true;
  once.compareFunction = engine::CompareFunction::NotEqual;
  once.readMask = 128;
  once.writeMask = 128;
  once.passOperation = engine::StencilOp::Replace;
  once.failOperation = engine::StencilOp::Keep;
  once.zFailOperation = engine::StencilOp::Keep;
  m_PlanarShadowPass = std::make_unique<engine::DrawObjectsPass>(
      "PlanarShadowPass", std::vector<std::string>{"PlanarShadow"}, true, BeforeRenderingTransparents,
      RenderQueueRange::opaque(), LAYERMASK_EVERYTHING, once, 128);
  m_VolumetricCloudPass = std::make_unique<VolumetricCloudPass>();
  m_CaptureScreenPass = std::make_unique<CaptureScreenPass>();
  m_PostEffectPass = std::make_unique<PostEffectPass>();
  m_TransparentBackPass = std::make_unique<engine::DrawObjectsPass>(
      "TransparentBackPass", std::vector<std::string>{"TransparentBack"}, false, BeforeRenderingTransparents,
      RenderQueueRange::all(), LAYERMASK_EVERYTHING, STENCILSTATE_DEFAULT(), STENCILREF_DEFAULT);
  m_TransparentFrontPass = std::make_unique<engine::DrawObjectsPass>(
      "TransparentFrontPass", std::vector<std::string>{"TransparentFront"}, false, BeforeRenderingTransparents,
      RenderQueueRange::all(), LAYERMASK_EVERYTHING, STENCILSTATE_DEFAULT(), STENCILREF_DEFAULT);
}

void GlobalAdditionFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) {
  // Create fills this pointer first, so it stands for the whole set: when it is null, no pass has
  // been made yet.
  if (!m_GlobalParamsPass) Create();
  m_GlobalParamsPass->Execute(renderer, renderingData);
  // Switched off up front; of the three branches below only the last turns it back on, so the
  // pipeline's own main-light shadows never run beside the custom or planar ones. The custom
  // volume is tested first and wins when both are enabled.
  renderingData.shadowData.supportsMainLightShadows = false;
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  ShadowVolume* custom = stack ? stack->GetComponent<ShadowVolume>() : nullptr;
  PlanarShadowVolume* planar = stack ? stack->GetComponent<PlanarShadowVolume>() : nullptr;
  if (custom && custom->globalParamsEnabled.value) {
    m_ShadowCasterPass->Setup(renderingData);
    renderer.EnqueuePass(m_ShadowCasterPass.get());
  } else if (planar && planar->IsActive()) {
    // Publishes the squared distance with its reciprocal: 400 gives (400, 0.0025, 0, 0).
    const float d = planar->shadowDistanceSqr.value;
    engine::Shader::SetGlobalVector(_ShadowDistanceSqr(), engine::Vector4{d, 1.0f / d, 0, 0});
    renderer.EnqueuePass(m_PlanarShadowPass.get());
    engine::Shader::DisableKeyword("_USE_CUSTOM_SHADOW");
  } else {
    renderingData.shadowData.supportsMainLightShadows = true;
    engine::Shader::DisableKeyword("_USE_CUSTOM_SHADOW");
  }
  renderer.EnqueuePass(m_AlphaClipPreZPass.get());
  SkyboxVolume* sky = stack ? stack->GetComponent<SkyboxVolume>() : nullptr;
  // Setup stands last so that it runs only when the pass is otherwise wanted. Cameras that already
  // clear to a skybox are left out.
  if (sky && sky->globalParamsEnabled.value && !renderingData.cameraData.clearsToSkybox && sky->skyboxQuadMat.value &&
      m_SkyBoxPass->Setup(renderingData))
    renderer.EnqueuePass(m_SkyBoxPass.get());
  if (m_TiltMapPass->Setup(renderingData)) renderer.EnqueuePass(m_TiltMapPass.get());
  engine::CloudVolume* clouds = stack ? stack->GetComponent<engine::CloudVolume>() : nullptr;
  // A scene-view camera gets clouds only when the volume's scenePreview is on; other cameras
  // ignore that switch.
  if (clouds && clouds->IsActive() && clouds->cloudMat.value &&
      (!renderingData.cameraData.isSceneViewCamera() || clouds->scenePreview.value) &&
      m_VolumetricCloudPass->Setup(renderingData)) {
    // Depth is requested only once the pass is certain to be queued, so cameras without clouds do
    // not ask for it through this pass.
    m_VolumetricCloudPass->ConfigureInput(engine::ScriptableRenderPassInput::Depth);
    renderer.EnqueuePass(m_VolumetricCloudPass.get());
  }
  // The back pass is queued ahead of the front one, and both go in for every camera whatever the
  // volumes say.
  renderer.EnqueuePass(m_TransparentBackPass.get());
  renderer.EnqueuePass(m_TransparentFrontPass.get());
  if (m_CaptureScreenPass->Setup()) renderer.EnqueuePass(m_CaptureScreenPass.get());
  if (m_PostEffectPass->Setup()) renderer.EnqueuePass(m_PostEffectPass.get());
}

void GlobalAdditionFeature::RegisterType() {
  if (engine::TypeRegistry::Find("GlobalAdditionFeature")) return;
  engine::TypeBuilder<GlobalAdditionFeature, engine::ScriptableRendererFeature>("GlobalAdditionFeature",
                                                                                "ScriptableRendererFeature");
  engine::content::RegisterRegistryAsset<GlobalAdditionFeature>("GlobalAdditionFeature");
}

}  // namespace Lumeth::Rendering
