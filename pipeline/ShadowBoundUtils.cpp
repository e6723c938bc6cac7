/*
 * Fits an orthographic light view to a group of renderers. Fit merges their world boxes, turns the
 * result into eight corners, places the light on a sphere around the box and measures the corners
 * in light space. From those spans come the projection, the world-to-shadow-map matrix and the
 * bias global. The steps pass their results through the member fields, so they have to run in that
 * order, and PublishBias depends on the half width of the last successful fit.
 */
#include "pipeline/ShadowBoundUtils.h"

#include <algorithm>

#include "engine/core/SystemInfo.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"

namespace Lumeth::Rendering {

using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;

namespace {
constexpr float kMaxFloat = 3.4028235e38f;
// Compared with squared lengths: a box whose diagonal is shorter than 0.00001 counts as empty.
constexpr float kEmptySqr = 1e-10f;
}  // namespace

int ShadowBoundUtils::ShadowBiasID() {
  static const int id = engine::Shader::PropertyToID("qmtx_ShadowBias");
  return id;
}

bool ShadowBoundUtils::BuildMatrix(const Vector3& lightForward, const std::vector<engine::Renderer*>& renderers,
                                   int mapSize, float slopeBias, float depthBias, float normalBias) {
  return Fit(lightForward, renderers, mapSize, slopeBias, depthBias, normalBias, ShadowFitRule{});
}

// Null, dead and empty renderers are passed over, and disabled ones too when asked. If none is
// left, the box stays at its default and Fit reports failure.
void ShadowBoundUtils::EncapsulateBounds(const std::vector<engine::Renderer*>& renderers, bool skipDisabled) {
  m_TargetBounds = engine::Bounds{};
  for (engine::Renderer* r : renderers) {
    if (!r || !r->IsAlive() || (skipDisabled && !r->enabled())) continue;
    const engine::Bounds b = r->bounds();
    if (b.size().sqrMagnitude() < kEmptySqr) continue;
    // The first usable box replaces the default one. Merging it instead would stretch the result
    // to the default box's own centre.
    if (m_TargetBounds.size().sqrMagnitude() < kEmptySqr) {
      m_TargetBounds = b;
    } else {
      m_TargetBounds.Encapsulate(b);
    }
  }
}

void ShadowBoundUtils::CalculateBoundsPoints() {
  const Vector3 c = m_TargetBounds.center;
  const Vector3 e = m_TargetBounds.extents;
  const float px = c.x + e.x, nx = c.x - e.x, py = c.y + e.y, ny = c.y - e.y, pz = c.z + e.z, nz = c.z - e.z;
  m_TargetBoundsPoints = {Vector3{px, py, pz}, Vector3{px, ny, pz}, Vector3{px, py, nz}, Vector3{px, ny, nz},
                          Vector3{nx, py, pz}, Vector3{nx, ny, pz}, Vector3{nx, py, nz}, Vector3{nx, ny, nz}};
}

// The x component holds the maximum and y the minimum, so they start at the opposite extremes and
// the first corner sets both.
void ShadowBoundUtils::UpdateMinMax(const Matrix4x4& worldToLight) {
  m_XMinMax = {-kMaxFloat, kMaxFloat};
  m_YMinMax = {-kMaxFloat, kMaxFloat};
  m_ZMinMax = {-kMaxFloat, kMaxFloat};
  for (const Vector3& corner : m_TargetBoundsPoints) {
    const Vector3 p = worldToLight.MultiplyPoint3x4(corner);
    m_XMinMax = {std::max(m_XMinMax.x, p.x), std::min(m_XMinMax.y, p.x)};
    m_YMinMax = {std::max(m_YMinMax.x, p.y), std::min(m_YMinMax.y, p.y)};
    m_ZMinMax = {std::max(m_ZMinMax.x, p.z), std::min(m_ZMinMax.y, p.z)};
  }
}

bool ShadowBoundUtils::Fit(const Vector3& direction, const std::vector<engine::Renderer*>& renderers, int mapSize,
                           float slopeBias, float depthBias, float normalBias, const ShadowFitRule& rule) {
  EncapsulateBounds(renderers, rule.skipDisabled);
  CalculateBoundsPoints();
  const Vector3 c = m_TargetBounds.center;
  // The half diagonal is the radius of the sphere around the box, so with a unit direction the
  // whole box lies in front of the light. Extents of (1, 2, 2) give 3, which puts the corners at
  // depths between 0 and 6.
  m_CenterOffset = m_TargetBounds.extents.magnitude();
  const bool behind = rule.side == ShadowFitRule::LightSide::Behind;
  const Vector3 look = behind ? direction : direction * -1.0f;
  m_CameraPos = behind ? c - direction * m_CenterOffset : c + direction * m_CenterOffset;
  lightRotation = engine::Quaternion::LookRotation(look, Vector3::up);
  const Matrix4x4 w = Matrix4x4::TRS(m_CameraPos, lightRotation, Vector3{1, 1, 1}).inverse();
  UpdateMinMax(w);
  // The larger of the two half spans serves both axes, which keeps the projection square like the
  // map. Half spans of 2 and 3 give 3. The light's axis runs through the box centre, so the range
  // from -h to h covers both sides.
  const float h = std::max((m_XMinMax.x - m_XMinMax.y) * 0.5f, (m_YMinMax.x - m_YMinMax.y) * 0.5f);
  // No width across the light (no caster, or only empty or disabled ones): the orthographic
  // projection would divide by zero.
  if (!(h > 0.0f)) return false;
  // Stored only once the width is known to be positive, so a failed fit leaves this and
  // m_ShadowSettings as the last good fit set them. The box, corners, spans and light pose have
  // changed by then.
  m_HalfWidth = h;
  // The box centre lies m_CenterOffset away from the light, so the near and far planes sit d
  // before and behind it.
  const float d = std::max((m_ZMinMax.x - m_ZMinMax.y) * 0.5f, MinDepthHalfRange);
  const Matrix4x4 p = Matrix4x4::Ortho(-h, h, -h, h, m_CenterOffset - d, m_CenterOffset + d);
  Matrix4x4 v = w;
  // The inverted light transform looks along +z, while the view matrix must look along -z for the
  // orthographic projection, so the z row changes sign.
  const Vector4 zRow = v.GetRow(2);
  v.SetRow(2, Vector4{-zRow.x, -zRow.y, -zRow.z, -zRow.w});
  // Takes the plain projection p, not the device one, because ConvertToRatioMatrix handles
  // reversed depth itself.
  m_ShadowSettings.shadowMatrix = ConvertToRatioMatrix(p * v, 0.0f, 1.0f);
  m_ShadowSettings.GPUProjectionMatrix = engine::GetGPUProjectionMatrix(p, true);
  m_ShadowSettings.VP_Matrix = m_ShadowSettings.GPUProjectionMatrix * v;
  m_ShadowSettings.V_Matrix = v;
  m_ShadowSettings.shadowMapSize = mapSize;
  m_ShadowSettings.slopeBias = slopeBias;
  PublishBias(mapSize, depthBias, normalBias, rule.bias);
  return true;
}

void ShadowBoundUtils::PublishBias(int mapSize, float depthBias, float normalBias, ShadowFitRule::BiasRule rule) const {
  // World size of one shadow texel, so the bias follows the fit. A half width of 2 on a 1024 map
  // gives 4 / 1024, about 0.0039; a depth bias of 1 then becomes about -0.0098 under Soft and
  // -0.0039 under Hard. A map size of 0 gives no bias.
  const float t = mapSize != 0 ? 2.0f * m_HalfWidth / static_cast<float>(mapSize) : 0.0f;
  const Vector4 bias = rule == ShadowFitRule::BiasRule::Soft ? Vector4{t * depthBias * -2.5f, t * normalBias * -2.5f, 0, 0}
                                                             : Vector4{-depthBias * t, -normalBias * t, 0, 0};
  engine::Shader::SetGlobalVector(ShadowBiasID(), bias);
}

Matrix4x4 ShadowBoundUtils::ConvertToRatioMatrix(Matrix4x4 m, float Tx, float Sx) {
  Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
  const Vector4 r3 = m.GetRow(3);
  if (engine::SystemInfo::usesReversedZBuffer()) r2 = r2 * -1.0f;
  // Adding a share of the w row moves the -1 to 1 range. With Sx 1 and Tx 0 the result is 0 to 1;
  // with Sx 0.5 and Tx 0.5 it is 0.5 to 1.
  r0 = r0 * (Sx * 0.5f) + r3 * (Sx * 0.5f + Tx);
  r1 = (r1 + r3) * 0.5f;
  // A near plane at -1 becomes 0, or 1 where the row was negated above.
  r2 = (r2 + r3) * 0.5f;
  m.SetRow(0, r0);
  m.SetRow(1, r1);
  m.SetRow(2, r2);
  return m;
}

}  // namespace Lumeth::Rendering
