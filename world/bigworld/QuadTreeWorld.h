#pragma once
// The quad-tree world's per-layer settings shared by every world for the whole run: the largest
// distance at which objects of a layer are drawn (0: no limit of its own). Main thread.
#include <cstdint>

namespace ZRender {

class QuadTreeWorld {
 public:
  static constexpr int kLayers = 32;

  // Stores the distance for layers 0 to 31; a layer outside 0-31 changes nothing.
  static void SetMaxDistanceG(int32_t layer, float distance);
  // What SetMaxDistanceG stored (zero for a layer outside 0-31).
  static float GetMaxDistanceG(int32_t layer);
  // Tests: every shared setting back to its first value.
  static void ResetStaticsForTests();
};

}  // namespace ZRender
