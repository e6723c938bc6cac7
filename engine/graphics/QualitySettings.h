#pragma once
// Level-of-detail settings of the running quality level: the LOD bias scales every LOD group's
// switch distances (above 1 keeps finer levels longer), and the maximum LOD level is the finest
// level a group may use (1 skips level 0). Main thread.
namespace engine {

struct QualitySettings {
  static inline float lodBias = 1.0f;
  static inline int maximumLODLevel = 0;
  static void ResetForTests() {
    lodBias = 1.0f;
    maximumLODLevel = 0;
  }
};

}  // namespace engine
