#pragma once
// The big-world control's hand-over of the per-layer settings to its world. A layer is taken
// modulo 32, as a mask bit.
#include <memory>

#include "world/bigworld/QuadTreeWorld.h"

namespace ZRender::BigWorld {

class WorldControl {
 public:
  std::shared_ptr<QuadTreeWorld> world;

  void SetLayer(int32_t layer, bool state) {
    if (world) world->SetLayerState(layer, state);
  }
  void SetLod(int32_t layer, float x, float y, float z) {
    if (world) world->SetLod(static_cast<int32_t>(1u << (layer & 31)), x, y, z);
  }
  void SetMaxDistance(int32_t layer, float distance) {
    if (world) world->SetMaxDistance(static_cast<int32_t>(1u << (layer & 31)), distance);
  }
};

}  // namespace ZRender::BigWorld
