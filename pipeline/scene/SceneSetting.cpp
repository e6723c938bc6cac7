/*
 * Turns a wind description and a direction into global shader values. OnEnable passes the object's
 * forward axis to Apply once, so turning the object or editing the wind afterwards changes nothing
 * until the next enabling or another Apply. The property ids are looked up on first use and then
 * reused.
 */
#include "pipeline/scene/SceneSetting.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/graphics/Shader.h"
#include "engine/math/Vector4.h"

using engine::Shader;
using engine::Vector3;
using engine::Vector4;

int SceneSetting::WindSetting::ID_Windmap() {
  static const int id = Shader::PropertyToID("WindMap");
  return id;
}
int SceneSetting::WindSetting::ID_GlobalWindDirection() {
  static const int id = Shader::PropertyToID("_GlobalWindDirection");
  return id;
}
int SceneSetting::WindSetting::ID_WindAxisAndAngle() {
  static const int id = Shader::PropertyToID("_WindAxisAndAngle");
  return id;
}
int SceneSetting::WindSetting::ID_WindFoliageParams() {
  static const int id = Shader::PropertyToID("_WindFoliageParams");
  return id;
}
int SceneSetting::WindSetting::ID_WindGrassParams() {
  static const int id = Shader::PropertyToID("_WindGrassParams");
  return id;
}
int SceneSetting::WindSetting::ID_TrunkIntensity() {
  static const int id = Shader::PropertyToID("_TrunkIntensity");
  return id;
}
int SceneSetting::windMap() {
  static const int id = Shader::PropertyToID("WindMap");
  return id;
}

namespace {

// A zero scale would publish an infinite reciprocal: it divides by the smallest band instead,
// with the sign of the default scale, as the fog and sky bands do.
float SafeDivisor(float v) { return v == 0.0f ? 0.001f : v; }

}  // namespace

// For a forward of (0, 0, 1) the angle from up is 90 degrees, or about 1.571 radians, and the axis
// is (1, 0, 0).
void SceneSetting::WindSetting::Apply(const Vector3& d) const {
  const Vector3 u = Vector3::up;
  float angle = 0.0f;
  const float m = std::sqrt(u.sqrMagnitude() * d.sqrMagnitude());
  // A near-zero direction has no angle, so it stays 0 and the division is skipped.
  if (!(m < 1e-15f)) {
    // Rounding can push the quotient just past 1, where acos gives NaN; the clamp prevents that.
    const float degrees = std::acos(std::clamp(Vector3::Dot(u, d) / m, -1.0f, 1.0f)) * 57.29578f;
    angle = degrees * 0.017453292f;
  }
  Shader::SetGlobalTexture(ID_Windmap(), WindMap.get());
  Shader::SetGlobalVector(ID_GlobalWindDirection(), Vector4{d.x - 1.0f, d.y - 1.0f, d.z - 1.0f, windStrength - 1.0f});
  // Not normalised: its length shrinks to zero as the direction nears straight up or down.
  const Vector3 axis = Vector3::Cross(u, d);
  Shader::SetGlobalVector(ID_WindAxisAndAngle(), Vector4{axis.x, axis.y, axis.z, angle * _GrassIntensity});
  Shader::SetGlobalVector(ID_WindFoliageParams(), Vector4{d.x, d.z, _FoliageIntensity, 0.0f});
  // These components go out with 1 subtracted: a grass scale of 20 becomes 0.05 - 1 = -0.95.
  Shader::SetGlobalVector(ID_WindGrassParams(),
                          Vector4{-d.x * grassWaveFrequence - 1.0f, -d.z * grassWaveFrequence - 1.0f,
                                  1.0f / SafeDivisor(windGrassScale.x) - 1.0f, 1.0f / SafeDivisor(windGrassScale.y) - 1.0f});
  Shader::SetGlobalFloat(ID_TrunkIntensity(), _TrunkIntensity);
}

void SceneSetting::OnEnable() {
  if (wind) wind->Apply(transform()->forward());
}
