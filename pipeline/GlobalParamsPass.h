#pragma once
// Publishes the global lighting and fog shader values of the camera's GlobalParamsVolume, once
// per rendered camera before any pass is queued. Eighteen slots move towards their settings
// over the volume's smoothing time; the rest are published as they are.
#include <array>
#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/srp/RenderingData.h"

namespace engine {
class ScriptableRenderer;
}

namespace Lumeth::Rendering {

class GlobalParamsPass {
 public:
  enum EnumParamType : int32_t {
    SceneColor = 0,
    SceneIndirectColor = 1,
    SceneIndirectSpecularColor = 2,
    SceneCtrl = 3,
    CharColor = 4,
    CharCtrl = 5,
    CharLightColor = 6,
    CharLightAngle = 7,
    ShadowCtrl = 8,
    FogStartColor = 9,
    FogEndColor = 10,
    FogDisCtrl = 11,
    FogHeightCtrl = 12,
    FogNoiseCtrl = 13,
    qmtx_FogParams = 14,
    qmtx_HeightFogColorDensity = 15,
    qmtx_FogNoiseParams = 16,
    qmtx_DepthFogColor = 17,
    Max = 18,
  };

  GlobalParamsPass() = default;

  void Execute(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData);
  void UpdateParam(int slot, int64_t now, float gradual);

  // N(R(angles) × −N(forward)) − N(1, 1, 1) with w 0: the character light direction for a view.
  static engine::Vector4 CharLightDir(const engine::Vector3& angles, const engine::Vector3& forward);
  // Normalised, or zero for a length of 0.00001 or less.
  static engine::Vector3 SafeNormalize(const engine::Vector3& v);
  // a ÷ b, with a zero divisor taken as 0.001 so that an empty band never publishes infinities.
  static float SafeDivide(float a, float b) { return a / (b == 0.0f ? 0.001f : b); }
  // (1 ÷ (bottom − top), −top ÷ (bottom − top), 1 ÷ (end − start), start ÷ (end − start)).
  static engine::Vector4 FogParams(float top, float bottom, float start, float end);

  bool m_IsInit = false;
  std::array<engine::Vector4, Max> m_Setting{};
  std::array<engine::Vector4, Max> m_Target{};
  std::array<engine::Vector4, Max> m_Current{};
  std::array<int64_t, Max> m_LastUpdateTime{};
};

}  // namespace Lumeth::Rendering
