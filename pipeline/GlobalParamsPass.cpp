/*
 * Turns the settings of the current GlobalParamsVolume into shader globals, easing changes over
 * time. Execute copies the volume into m_Setting, UpdateParam moves m_Current towards m_Target
 * slot by slot, and the results are then packed and published. The slot arrays live on between
 * calls and are shared by all cameras that use the same pass object. Textures, roughness and the
 * ambient colours bypass the slots and change at once.
 */
#include "pipeline/GlobalParamsPass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/graphics/RenderSettings.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"
#include "engine/math/Quaternion.h"
#include "engine/srp/Volume.h"
#include "pipeline/GlobalParamsVolume.h"

namespace Lumeth::Rendering {

using engine::Color;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

namespace {

Vector4 Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color ColorOf(const Vector4& v) { return Color{v.x, v.y, v.z, v.w}; }
// Compares the squared distance with 1e-10, so vectors less than about 0.00001 apart count as
// equal.
bool Equal(const Vector4& a, const Vector4& b) {
  const Vector4 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-10f;
}
// The smoothing runs on the monotonic clock: a wall clock set back would freeze every slot.
int64_t NowTicks() {
  return static_cast<int64_t>(std::llround(engine::Time::GetClock().NowSeconds() * engine::Time::TicksPerSecond));
}

}  // namespace

Vector3 GlobalParamsPass::SafeNormalize(const Vector3& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Written as a negated test so that a length that is not a number also yields zero.
  if (!(len > 0.00001f)) return Vector3{0, 0, 0};
  return Vector3{v.x / len, v.y / len, v.z / len};
}

// With angles of zero and forward (0, 0, 1), the turned direction is (0, 0, -1) and the result is
// about (-0.577, -0.577, -1.577, 0). A direction equal to normalised (1, 1, 1) publishes as zero.
Vector4 GlobalParamsPass::CharLightDir(const Vector3& angles, const Vector3& forward) {
  const Vector3 f = SafeNormalize(forward);
  const Vector3 d = SafeNormalize(engine::Quaternion::Euler(angles) * Vector3{-f.x, -f.y, -f.z});
  const Vector3 one = SafeNormalize(Vector3{1, 1, 1});
  return Vector4{d.x - one.x, d.y - one.y, d.z - one.z, 0};
}

// For top 10, bottom 0, start 20 and end 120 this gives (-0.1, 1, 0.01, 0.2). Height times the
// first plus the second is then 0 at the top and 1 at the bottom.
Vector4 GlobalParamsPass::FogParams(float top, float bottom, float start, float end) {
  return Vector4{SafeDivide(1, bottom - top), SafeDivide(-top, bottom - top), SafeDivide(1, end - start),
                 SafeDivide(start, end - start)};
}

void GlobalParamsPass::UpdateParam(int slot, int64_t now, float gradual) {
  if (slot < 0 || slot >= Max) return;
  // A changed setting becomes the new target and restarts the slot's clock; m_Current stays where
  // it is, so a change in mid-course continues from the value on screen.
  if (!Equal(m_Setting[slot], m_Target[slot])) {
    m_Target[slot] = m_Setting[slot];
    m_LastUpdateTime[slot] = now;
  }
  if (Equal(m_Current[slot], m_Target[slot])) return;
  if (gradual > 0.01f) {
    // The full duration is gradual times 1e8 ticks, and t is the share of it passed since the
    // target changed.
    const float t = static_cast<float>(now - m_LastUpdateTime[slot]) / (gradual * 1e8f);
    if (!(t >= 0.0f)) return;  // negative or not a number
    if (t < 1.0f) {
      // Closes a share t of the gap that is left, not of the original gap, so the motion is not
      // linear and depends on how often it is called. From 0 to 1, calls at t = 0.25 and t = 0.5
      // give 0.25 and then 0.625. From t = 1 on, the value lands exactly on the target.
      m_Current[slot] += (m_Target[slot] - m_Current[slot]) * t;
      return;
    }
  }
  m_Current[slot] = m_Target[slot];
}

void GlobalParamsPass::Execute(engine::ScriptableRenderer&, engine::RenderingData& renderingData) {
  const int64_t now = NowTicks();
  GlobalParamsVolume* v =
      engine::VolumeManager::stack ? engine::VolumeManager::stack->GetComponent<GlobalParamsVolume>() : nullptr;
  if (!v || !v->globalParamsEnabled.value) {
    // Forgetting the initial state makes the next enabled call jump straight to its settings
    // instead of easing from stale values. The globals already published stay as they are.
    m_IsInit = false;
    return;
  }
  // Zero is below the 0.01 threshold in UpdateParam, so the first call after enabling snaps every
  // slot.
  float gradual = 0.0f;
  if (!m_IsInit) {
    m_IsInit = true;
  } else {
    gradual = std::max(v->globalParamsGradual.value, std::numeric_limits<float>::denorm_min());
  }
  const bool heightOn = v->globalFogHeightEnabled.value;
  // Noise needs the switch, an intensity above 0.01 and a texture. Without one of them the
  // intensity eases to zero while the texture is dropped at once.
  const bool noiseOn =
      v->globalFogNoiseEnabled.value && v->globalFogNoiseIntensity.value > 0.01f && v->globalFogNoise.value;
  const Vector3 angle = v->globalCharLightAngle.value;
  const engine::Vector2 sky = v->globalFogSky.value;

  m_Setting[SceneColor] = Of(v->globalSceneColor.value);
  m_Setting[SceneIndirectColor] = Of(v->globalSceneIndirectColor.value);
  m_Setting[SceneIndirectSpecularColor] = Of(v->globalSceneIndirectSpecularColor.value);
  m_Setting[SceneCtrl] = {v->globalSceneDirectDiffuse.value, v->globalSceneDirectSpecular.value,
                          v->globalSceneIndirectDiffuse.value, v->globalSceneIndirectSpecular.value};
  const Color cc = v->globalCharColor.value;
  // The alpha channel carries the point light value, not the colour's own alpha.
  m_Setting[CharColor] = {cc.r, cc.g, cc.b, v->globalCharPointLight.value};
  m_Setting[CharCtrl] = {v->globalCharDirectDiffuse.value, v->globalCharDirectSpecular.value, v->globalCharAO.value,
                         v->globalCharIndirectSpecular.value};
  // The 1 is taken off here, before smoothing, so this slot is published without the subtraction
  // that its neighbours get below.
  m_Setting[CharLightColor] = Of(v->globalCharLightColor.value) - Vector4{1, 1, 1, 1};
  m_Setting[CharLightAngle] = {angle.x, angle.y, angle.z, 0};
  m_Setting[ShadowCtrl] = {v->globalCSMIntensity.value, v->globalVSMIntensity.value, v->globalMaskIntensity.value,
                           v->globalPlanarShadowIntensity.value};
  m_Setting[FogStartColor] = Of(v->globalFogStartColor.value);
  m_Setting[FogEndColor] = Of(v->globalFogEndColor.value);
  const Vector3 dist = v->globalFogDistance.value;
  m_Setting[FogDisCtrl] = {dist.x, dist.y, dist.z, 0};
  const float rel = v->globalFogHeightRelative.value;
  // The relative height shifts both edges: (0, 10) with 5 becomes (5, 15), later published as
  // (-0.1, 1.5). When height fog is off, the band sits at -1000 to -999, far below ordinary
  // heights.
  m_Setting[FogHeightCtrl] = heightOn ? Vector4{v->globalFogHeight.value.x + rel, v->globalFogHeight.value.y + rel, sky.x, sky.y}
                                      : Vector4{-1000, -999, sky.x, sky.y};
  m_Setting[FogNoiseCtrl] = {noiseOn ? v->globalFogNoiseIntensity.value : 0.0f, v->globalFogNoiseTiling.value,
                             v->globalFogNoiseSpeed.value.x, v->globalFogNoiseSpeed.value.y};
  m_Setting[qmtx_FogParams] =
      FogParams(v->heightFogTop.value, v->heightFogBottom.value, v->start.value, v->end.value);
  m_Setting[qmtx_HeightFogColorDensity] = Of(v->heightFogColor.value);
  m_Setting[qmtx_FogNoiseParams] = {v->fogNoiseIntensity.value, v->fogNoiseTiling.value, v->fogNoiseSpeed.value.x,
                                    v->fogNoiseSpeed.value.y};
  m_Setting[qmtx_DepthFogColor] = Of(v->depthFogColor.value);

  engine::RenderSettings::ambientMode = engine::AmbientMode::Trilight;
  engine::RenderSettings::ambientSkyColor = v->globalCharSkyColor.value;
  engine::RenderSettings::ambientEquatorColor = v->globalCharEquatorColor.value;
  engine::RenderSettings::ambientGroundColor = v->globalCharGroundColor.value;

  // Every slot must advance before the publishing below, which reads m_Current only.
  for (int slot = 0; slot < Max; ++slot) UpdateParam(slot, now, gradual);

  const auto& c = m_Current;
  const Vector4 one{1, 1, 1, 1};
  engine::Camera* camera = renderingData.cameraData.camera;
  const Vector3 forward = camera ? camera->transform()->forward() : Vector3{0, 0, 1};
  // Subtracting 1 makes a neutral multiplier of 1 reach the shader as 0. The other subtractions of
  // one below work the same way.
  Shader::SetGlobalColor("_GlobalSceneColor", ColorOf(c[SceneColor] - one));
  Shader::SetGlobalColor("_GlobalSceneIndirectColor", ColorOf(c[SceneIndirectColor]));
  Shader::SetGlobalColor("_GlobalSceneIndirectSpecularColor", ColorOf(c[SceneIndirectSpecularColor]));
  Shader::SetGlobalVector("_GlobalSceneCtrl", c[SceneCtrl] - one);
  Shader::SetGlobalColor("_GlobalCharColor", ColorOf(c[CharColor] - one));
  Shader::SetGlobalVector("_GlobalCharCtrl", c[CharCtrl] - one);
  Shader::SetGlobalColor("_GlobalCharLightColor", ColorOf(c[CharLightColor]));
  const Vector4 a = c[CharLightAngle];
  // The angles are smoothed, not the direction, which is worked out afresh from each camera's
  // forward vector.
  Shader::SetGlobalVector("_GlobalCharLightDir", CharLightDir(Vector3{a.x, a.y, a.z}, forward));
  Shader::SetGlobalFloat("_GlobalCharRoughness", v->globalCharRoughness.value);
  Shader::SetGlobalColor("_GlobalShadowCtrl", ColorOf(c[ShadowCtrl] - one));
  Shader::SetGlobalColor("_GlobalFogStartColor", ColorOf(c[FogStartColor]));
  Shader::SetGlobalColor("_GlobalFogEndColor", ColorOf(c[FogEndColor]));
  const float x = c[FogDisCtrl].x, y = c[FogDisCtrl].y, z = c[FogDisCtrl].z;
  // Two ramps that share the far edge z. For (10, 60, 110) this gives (-0.01, 1.1, -0.02, 2.2):
  // distance times the first plus the second falls from 1 at 10 to 0 at 110, and the other pair
  // falls from 1 at 60 to 0 at 110.
  Shader::SetGlobalVector("_GlobalFogDisCtrl",
                          Vector4{SafeDivide(-1, z - x), SafeDivide(z, z - x), SafeDivide(-1, z - y), SafeDivide(z, z - y)});
  const Vector4 h = c[FogHeightCtrl];
  Shader::SetGlobalVector("_GlobalFogHeightCtrl",
                          Vector4{SafeDivide(-1, h.y - h.x), SafeDivide(h.y, h.y - h.x), h.z / 100.0f, h.w / 100.0f});
  Shader::SetGlobalTexture("_GlobalFogNoise", noiseOn ? v->globalFogNoise.value.get() : nullptr);
  Shader::SetGlobalVector("_GlobalFogNoiseCtrl", c[FogNoiseCtrl]);
  Shader::SetGlobalTexture("qmtx_GlobalMatCap", v->globalMatCap.value.get());
  Shader::SetGlobalVector("qmtx_FogParams", c[qmtx_FogParams]);
  Shader::SetGlobalColor("qmtx_HeightFogColorDensity", ColorOf(c[qmtx_HeightFogColorDensity]));
  Shader::SetGlobalColor("qmtx_DepthFogColor", ColorOf(c[qmtx_DepthFogColor]));
  Shader::SetGlobalTexture("qmtx_FogNoiseMap", v->fogNoiseMap.value.get());
  Shader::SetGlobalVector("qmtx_FogNoiseParams", c[qmtx_FogNoiseParams]);
}

}  // namespace Lumeth::Rendering
