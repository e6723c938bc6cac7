#pragma once
// A trail behind a moving object: how long its points last. The stand-in keeps the settings;
// it draws no trail.
#include "engine/graphics/Renderer.h"

namespace engine {

class TrailRenderer final : public Renderer {
 public:
  TrailRenderer() = default;
  // Seconds a point of the trail lasts.
  float time = 5.0f;
};

}  // namespace engine
