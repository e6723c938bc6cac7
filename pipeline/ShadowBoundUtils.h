#pragma once
// The light-space fit of a set of shadow casters: an orthographic light view around their merged
// world box, its projection for the device, the world-to-shadow-map matrix and the bias globals.
// The casters' pass and the behaviour-driven fit both use this one fit; a rule says what differs
// between them (whether disabled renderers count, which side of the box the light sits on, how
// the bias is published).
#include <array>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "pipeline/ShadowSettings.h"

namespace Lumeth::Rendering {

struct ShadowFitRule {
  // Behind: the light sits at centre − direction × offset and looks along the direction.
  // Ahead: it sits at centre + direction × offset and looks against it.
  enum class LightSide { Behind, Ahead };
  // Soft: bias = texel × value × −2.5; Hard: bias = −texel × value.
  enum class BiasRule { Soft, Hard };
  bool skipDisabled = true;
  LightSide side = LightSide::Behind;
  BiasRule bias = BiasRule::Soft;
};

class ShadowBoundUtils {
 public:
  engine::Bounds m_TargetBounds;
  std::array<engine::Vector3, 8> m_TargetBoundsPoints{};
  engine::Vector2 m_XMinMax;  // x: maximum, y: minimum
  engine::Vector2 m_YMinMax;
  engine::Vector2 m_ZMinMax;
  float m_CenterOffset = 0.0f;
  engine::Vector3 m_CameraPos;
  float m_HalfWidth = 0.0f;
  engine::Quaternion lightRotation = engine::Quaternion::identity;
  ShadowSettings m_ShadowSettings;

  // The depth half range never falls below this, so casters flat along the light still fit.
  static constexpr float MinDepthHalfRange = 0.01f;

  static int ShadowBiasID();

  // Fits the light looking along `lightForward` around the enabled renderers and publishes
  // "qmtx_ShadowBias". False (nothing fitted, nothing published) when the merged box has no
  // width across the light: there is nothing to draw a shadow of.
  bool BuildMatrix(const engine::Vector3& lightForward, const std::vector<engine::Renderer*>& renderers, int mapSize,
                   float slopeBias, float depthBias, float normalBias);
  // The fit under a rule; BuildMatrix is Fit with the default rule.
  bool Fit(const engine::Vector3& direction, const std::vector<engine::Renderer*>& renderers, int mapSize,
           float slopeBias, float depthBias, float normalBias, const ShadowFitRule& rule);
  // Publishes "qmtx_ShadowBias" for the last fit's half width and the map size.
  void PublishBias(int mapSize, float depthBias, float normalBias, ShadowFitRule::BiasRule rule) const;

  // The fit's steps.
  void EncapsulateBounds(const std::vector<engine::Renderer*>& renderers, bool skipDisabled);
  void CalculateBoundsPoints();
  void UpdateMinMax(const engine::Matrix4x4& worldToLight);

  // Clip space to texture space along x (scale Sx, offset Tx), y and depth; the depth row is
  // reversed first on a device with a reversed depth buffer.
  static engine::Matrix4x4 ConvertToRatioMatrix(engine::Matrix4x4 matrix, float Tx, float Sx);
};

}  // namespace Lumeth::Rendering
