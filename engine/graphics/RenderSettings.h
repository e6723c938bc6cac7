#pragma once
// Scene-wide render settings: fog on or off and its colour, the ambient light's mode and its
// three gradient colours.
#include "engine/math/Color.h"

namespace engine {

enum class AmbientMode { Skybox = 0, Trilight = 1, Flat = 3, Custom = 4 };

struct RenderSettings {
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  static inline AmbientMode ambientMode = AmbientMode::Skybox;
  static inline Color ambientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
  static inline Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
  static inline Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};

  static inline float fogStartDistance = 0.0f;
  static inline float fogEndDistance = 300.0f;

  static void Reset() {
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    fog = false;
    fogColor = Color{0.5f, 0.5f, 0.5f, 1.0f};
    ambientMode = AmbientMode::Skybox;
    ambientSkyColor = {0.212f, 0.227f, 0.259f, 1.0f};
    ambientEquatorColor = {0.114f, 0.125f, 0.133f, 1.0f};
    ambientGroundColor = {0.047f, 0.043f, 0.035f, 1.0f};
  }
  static void ResetForTests() { Reset(); }
};

}  // namespace engine
