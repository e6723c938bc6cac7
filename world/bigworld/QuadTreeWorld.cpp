#include "world/bigworld/QuadTreeWorld.h"

#include <array>

namespace ZRender {
namespace {

std::array<float, QuadTreeWorld::LayerCount>& Distances() {
  static std::array<float, QuadTreeWorld::LayerCount> d = [] {
    std::array<float, QuadTreeWorld::LayerCount> a{};
    a.fill(QuadTreeWorld::DefaultMaxDistance);
    return a;
  }();
  return d;
}

}  // namespace

void QuadTreeWorld::SetMaxDistanceG(int layer, float distance) {
  if (layer < 0 || layer >= LayerCount) return;
  Distances()[static_cast<std::size_t>(layer)] = distance;
}

float QuadTreeWorld::GetMaxDistanceG(int layer) {
  if (layer < 0 || layer >= LayerCount) return DefaultMaxDistance;
  return Distances()[static_cast<std::size_t>(layer)];
}

void QuadTreeWorld::ResetForTests() { Distances().fill(DefaultMaxDistance); }

}  // namespace ZRender
