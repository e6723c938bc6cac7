/*
 * Draws integers and floats from one generator that starts from a constant seed, so a run repeats
 * its sequence until InitState reseeds it.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {

std::mt19937& Gen() {
  static std::mt19937 gen(0x5eed1234u);
  return gen;
}

}  // namespace

void Random::InitState(uint32_t seed) { Gen().seed(seed); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
  std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
  return static_cast<int>(d(Gen()));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, max);
  return d(Gen());
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
