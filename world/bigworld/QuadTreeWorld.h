#pragma once
// The quad-tree world's per-layer settings shared by every world for the whole run: the largest
// distance at which objects of a layer are drawn. Main thread.
namespace ZRender {

class QuadTreeWorld {
 public:
  static constexpr int LayerCount = 32;
  static constexpr float DefaultMaxDistance = 10000.0f;

  // Stores the distance for layers 0 to 31; other layers change nothing.
  static void SetMaxDistanceG(int layer, float distance);
  // The stored distance (the default for a layer outside 0 to 31).
  static float GetMaxDistanceG(int layer);
  static void ResetForTests();
};

}  // namespace ZRender
