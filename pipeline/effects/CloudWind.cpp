/*
 * Moves the cloud offsets on by the time since the previous call and returns the wind direction
 * for the caller's own use. The state lives in the struct, so each owner keeps its own clock and
 * should call Step once per frame.
 */
#include "pipeline/effects/CloudWind.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Time.h"

namespace Lumeth::Rendering {

engine::Vector2 CloudWind::Step(float globalSpeed, float globalOrientation, float verticalShapeWindSpeed,
                                float erosionSpeedMultiplier) {
  const bool playing = engine::Application::IsPlaying();
  const float now = playing ? engine::Time::time() : engine::Time::realtimeSinceStartup();
  // The first call has no earlier time and moves nothing. Later steps are negative: 0.5 s gives
  // about -0.1389, so a globalSpeed of 10 at orientation 0 shifts windVector.x by about -1.389.
  const float dt = prevTotalTime == -1.0f ? 0.0f : (now - prevTotalTime) * -0.277778f;
  const float theta = globalOrientation * 0.0174533f;
  const engine::Vector2 direction{std::cos(theta), std::sin(theta)};
  // When the playing state flips, now and prevTotalTime come from different clocks, so dt means
  // nothing and the offsets restart at zero instead.
  if (playing == prevIsPlaying) {
    windVector.x += direction.x * (dt * globalSpeed);
    windVector.y += direction.y * (dt * globalSpeed);
    verticalShapeOffset += dt * verticalShapeWindSpeed;
    // The erosion offset follows the erosion speed multiplier, as the shaders expect.
    verticalErosionOffset += dt * erosionSpeedMultiplier;
    // Keeps the offsets small enough for float precision. fmod keeps the sign, so -100001 becomes
    // -1.
    windVector.x = std::fmod(windVector.x, windNormalizationFactor);
    windVector.y = std::fmod(windVector.y, windNormalizationFactor);
    verticalShapeOffset = std::fmod(verticalShapeOffset, windNormalizationFactor);
    verticalErosionOffset = std::fmod(verticalErosionOffset, windNormalizationFactor);
  } else {
    windVector = engine::Vector2{0, 0};
    verticalShapeOffset = 0.0f;
    verticalErosionOffset = 0.0f;
  }
  prevTotalTime = now;
  prevIsPlaying = playing;
  return direction;
}

}  // namespace Lumeth::Rendering
