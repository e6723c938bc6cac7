#pragma once
// The engine's random numbers: one process-wide generator, seedable so that tests repeat.
// Main thread only.
#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(uint32_t seed);
  // A whole number from min up to max, max excluded (min when max <= min).
  static int Range(int min, int max);
  // A float from min to max, both included.
  static float Range(float min, float max);
  // A float in [0, 1].
  static float value();
};

}  // namespace engine
