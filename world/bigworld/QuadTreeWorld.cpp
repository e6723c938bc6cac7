#include "world/bigworld/QuadTreeWorld.h"

#include <array>

namespace ZRender {
namespace {

std::array<float, QuadTreeWorld::kLayers>& Distances() {
  static std::array<float, QuadTreeWorld::kLayers> d{};
  return d;
}

}  // namespace

void QuadTreeWorld::SetMaxDistanceG(int32_t layer, float distance) {
  if (layer < 0 || layer >= kLayers) return;
  Distances()[static_cast<std::size_t>(layer)] = distance;
}

float QuadTreeWorld::GetMaxDistanceG(int32_t layer) {
  if (layer < 0 || layer >= kLayers) return 0.0f;
  return Distances()[static_cast<std::size_t>(layer)];
}

void QuadTreeWorld::ResetStaticsForTests() { Distances().fill(0.0f); }

}  // namespace ZRender
