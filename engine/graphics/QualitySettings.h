#pragma once
// The engine's quality settings: the current level (kept with the application state) and the
// level-of-detail bias of the current setting, which scales LOD and culling distances.
#include "engine/core/Application.h"

namespace engine {

class QualitySettings {
 public:
  static inline float lodBias = 1.0f;
  static int GetQualityLevel() { return Application::QualityLevel(); }
  static void SetQualityLevel(int level) { Application::SetQualityLevel(level); }
  static void Reset() { lodBias = 1.0f; }
};

}  // namespace engine
