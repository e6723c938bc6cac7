#pragma once
// The clouds' wind state, advanced once per call by the time since the previous call (game time
// while playing, real time otherwise, scaled by −0.277778) and reset when the playing state
// changes. The cloud pass and each cloud cube keep one.
#include "engine/math/Vector2.h"

namespace Lumeth::Rendering {

struct CloudWind {
  static constexpr float windNormalizationFactor = 100000.0f;

  engine::Vector2 windVector{0, 0};
  bool prevIsPlaying = false;
  float prevTotalTime = -1.0f;
  float verticalShapeOffset = 0.0f;
  float verticalErosionOffset = 0.0f;

  // Returns the wind direction (cos θ, sin θ) of the orientation in degrees.
  engine::Vector2 Step(float globalSpeed, float globalOrientation, float verticalShapeWindSpeed,
                       float erosionSpeedMultiplier);
};

}  // namespace Lumeth::Rendering
