#pragma once
// The engine's quality settings: the current level (kept with the application state) and the
// level-of-detail settings of that level. The LOD bias scales every LOD group's switch distances
// and the culling distances (above 1 keeps finer levels longer); the maximum LOD level is the
// finest level a group may use (1 skips level 0). Main thread.
#include "engine/core/Application.h"

namespace engine {

enum class ColorSpace { Uninitialized = -1, Gamma = 0, Linear = 1 };

class QualitySettings {
 public:
  static inline float lodBias = 1.0f;
  static inline int maximumLODLevel = 0;
  static int GetQualityLevel() { return Application::QualityLevel(); }
  static void SetQualityLevel(int level) { Application::SetQualityLevel(level); }
  // Tests: the LOD settings go back to their defaults (the level stays with the application).
  static void ResetForTests() {
    lodBias = 1.0f;
    maximumLODLevel = 0;
    activeColorSpace = ColorSpace::Linear;
  }
  // The project's colour space (a project setting; tests set it). Linear: 8-bit colour targets
  // are sRGB-encoded.
  static inline ColorSpace activeColorSpace = ColorSpace::Linear;
};

}  // namespace engine
