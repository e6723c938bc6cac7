#pragma once
// The behaviour-driven form of the custom shadow fit. While enabled it fits the light around the
// renderers of its own registry at every camera's begin-rendering event (the same fit as the
// casters' pass, with the light on the other side of the box and every listed renderer counted)
// and publishes the light direction and bias; in every frame's update it sets
// "_USE_CUSTOM_SHADOW" from its switch and registry. Nothing fills the registry, so its only
// effect is to switch the keyword off during the updates; the hub decides it again per camera.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Renderer.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "pipeline/ShadowBoundUtils.h"
#include "pipeline/ShadowUnit.h"

namespace Lumeth::Rendering {

class CustomShadow final : public engine::Behaviour {
 public:
  enum class ShadowMapSize : int32_t { _128 = 128, _256 = 256, _512 = 512, _1024 = 1024, _2048 = 2048, _4096 = 4096 };
  enum class ShadowMapBits : int32_t { _16 = 16, _24 = 24, _32 = 32 };  // read by nothing

  bool useCustomShadow = false;
  ShadowMapSize shadowMapSize = ShadowMapSize::_1024;
  ShadowMapBits shadowMapBits = ShadowMapBits::_16;
  bool softShadow = true;
  float depthBias = 0.5f;
  float normalBias = 0.0f;
  float slopeBias = 3.5f;
  float fadeDistanceScale = 2.0f;  // read by nothing

  // The fit's state; its record is the last fit.
  ShadowBoundUtils fit;
  ShadowSettings& m_ShadowSettings() { return fit.m_ShadowSettings; }
  std::vector<engine::Renderer*> m_Renderers;
  static std::vector<std::pair<ShadowUnit*, std::vector<engine::Handle<engine::Renderer>>>>& m_Units();

  static int qmtx_ShadowBias() { return ShadowBoundUtils::ShadowBiasID(); }
  static int qmtx_LightDirection();
  static int qmtx_LightShadowDirection();  // nothing publishes it
  static int qmtx_LightPosition();         // nothing publishes it
  static int qmtx_LightColor();            // nothing publishes it

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnExecute(engine::ScriptableRenderContext& context, engine::Camera* camera);
  void UpdateShadowSettings() {}
  void UpdateShaderParameters();

  static void RegisterType();
  static void ResetForTests() { m_Units().clear(); }
};

}  // namespace Lumeth::Rendering
