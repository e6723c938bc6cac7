/*
 * Keeps a shadow fit around a shared registry of renderers and follows it from frame to frame.
 * Update flattens the registry into m_Renderers and sets the shader keyword; OnExecute, called as
 * each camera begins rendering, fits the light around that list, so it sees the registry as of the
 * last Update. The light direction comes from the camera's own volume stack, so two cameras can
 * get different fits from one list. A shadowMapSize of 0 in the fit's record marks that there is
 * no fit.
 */
#include "pipeline/CustomShadow.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Shader.h"
#include "engine/math/Quaternion.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "pipeline/GlobalParamsPass.h"
#include "pipeline/GlobalParamsVolume.h"

namespace Lumeth::Rendering {

using engine::Vector3;

int CustomShadow::qmtx_LightDirection() {
  static const int id = engine::Shader::PropertyToID("qmtx_LightDirection");
  return id;
}
int CustomShadow::qmtx_LightShadowDirection() {
  static const int id = engine::Shader::PropertyToID("qmtx_LightShadowDirection");
  return id;
}
int CustomShadow::qmtx_LightPosition() {
  static const int id = engine::Shader::PropertyToID("qmtx_LightPosition");
  return id;
}
int CustomShadow::qmtx_LightColor() {
  static const int id = engine::Shader::PropertyToID("qmtx_LightColor");
  return id;
}

// One registry for all instances, built on the first call, so its use does not depend on the order
// in which static objects are constructed.
std::vector<std::pair<ShadowUnit*, std::vector<engine::Handle<engine::Renderer>>>>& CustomShadow::m_Units() {
  static std::vector<std::pair<ShadowUnit*, std::vector<engine::Handle<engine::Renderer>>>> units;
  return units;
}

void CustomShadow::OnEnable() {
  // The subscription is keyed by this, which is what OnDisable removes. The lambda goes through a
  // handle, so a call that arrives after the component is destroyed does nothing.
  engine::RenderPipelineManager::beginCameraRendering().Add(
      this, [handle = engine::Handle<CustomShadow>(this)](engine::ScriptableRenderContext& context, engine::Camera* camera) {
        if (CustomShadow* self = handle.get()) self->OnExecute(context, camera);
      });
}

void CustomShadow::OnDisable() { engine::RenderPipelineManager::beginCameraRendering().Remove(this); }

void CustomShadow::Update() {
  m_Renderers.clear();
  for (const auto& [unit, renderers] : m_Units())
    for (const auto& r : renderers) m_Renderers.push_back(r.get());
  if (useCustomShadow && !m_Renderers.empty()) {
    engine::Shader::EnableKeyword("_USE_CUSTOM_SHADOW");
  } else {
    engine::Shader::DisableKeyword("_USE_CUSTOM_SHADOW");
  }
}

void CustomShadow::OnExecute(engine::ScriptableRenderContext&, engine::Camera* camera) {
  // A null camera is given the Game type only so that the type can be read; the test below still
  // turns it away.
  const engine::CameraType type = camera ? camera->cameraType() : engine::CameraType::Game;
  if (!useCustomShadow || m_Renderers.empty() || !camera ||
      (type != engine::CameraType::Game && type != engine::CameraType::SceneView)) {
    // Clears the size so that the record of an earlier camera's fit is not taken for this one's.
    m_ShadowSettings().shadowMapSize = 0;
    return;
  }
  engine::VolumeStack& stack = engine::VolumeManager::StackOf(camera);
  const Vector3 angle = stack.GetComponent<GlobalParamsVolume>()->globalCharLightAngle.value;
  const Vector3 f = camera->transform()->forward();
  // Starts from the reversed view direction and turns it by the volume's angles. With angles of
  // zero and a camera looking along (0, 0, 1), d is (0, 0, -1), pointing back towards the viewer.
  const Vector3 d = GlobalParamsPass::SafeNormalize(engine::Quaternion::Euler(angle) * (f * -1.0f));
  engine::Shader::SetGlobalVector(qmtx_LightDirection(), engine::Vector4{d.x, d.y, d.z, 0});
  ShadowFitRule rule;
  rule.skipDisabled = false;
  rule.side = ShadowFitRule::LightSide::Ahead;
  rule.bias = softShadow ? ShadowFitRule::BiasRule::Soft : ShadowFitRule::BiasRule::Hard;
  if (!fit.Fit(d, m_Renderers, static_cast<int>(shadowMapSize), slopeBias, depthBias, normalBias, rule))
    m_ShadowSettings().shadowMapSize = 0;
}

// Publishes the bias again from the current fields without a new fit. The soft or hard rule has to
// be chosen as in OnExecute, or the two would publish different biases for the same settings.
void CustomShadow::UpdateShaderParameters() {
  fit.PublishBias(static_cast<int>(shadowMapSize), depthBias, normalBias,
                  softShadow ? ShadowFitRule::BiasRule::Soft : ShadowFitRule::BiasRule::Hard);
}

void CustomShadow::RegisterType() {
  if (engine::TypeRegistry::Find("CustomShadow")) return;
  engine::TypeRegistry::RegisterEnum({"CustomShadow.ShadowMapSize",
                                      {{"_128", 128}, {"_256", 256}, {"_512", 512}, {"_1024", 1024}, {"_2048", 2048},
                                       {"_4096", 4096}}});
  engine::TypeRegistry::RegisterEnum({"CustomShadow.ShadowMapBits", {{"_16", 16}, {"_24", 24}, {"_32", 32}}});
  engine::TypeBuilder<CustomShadow, engine::Behaviour>("CustomShadow", "Behaviour")
      .Field("useCustomShadow", &CustomShadow::useCustomShadow)
      .Field("shadowMapSize", &CustomShadow::shadowMapSize, "CustomShadow.ShadowMapSize")
      .Field("shadowMapBits", &CustomShadow::shadowMapBits, "CustomShadow.ShadowMapBits")
      .Field("softShadow", &CustomShadow::softShadow)
      .Field("depthBias", &CustomShadow::depthBias)
      .Field("normalBias", &CustomShadow::normalBias)
      .Field("slopeBias", &CustomShadow::slopeBias)
      .Field("fadeDistanceScale", &CustomShadow::fadeDistanceScale);
  engine::content::RegisterRegistryComponent<CustomShadow>("CustomShadow");
}

}  // namespace Lumeth::Rendering
