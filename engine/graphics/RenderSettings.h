#pragma once
// Scene-wide render settings the game switches at run time: fog on or off and its colour.
#include "engine/math/Color.h"

namespace engine {

class RenderSettings {
 public:
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static void Reset() {
    fog = false;
    fogColor = Color{0.5f, 0.5f, 0.5f, 1.0f};
  }
};

}  // namespace engine
