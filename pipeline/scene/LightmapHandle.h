#pragma once
// Re-applies baked light-map placements: when its object starts, each listed renderer that
// still exists gets its light-map index and scale-offset. Entries whose renderer is gone are
// skipped.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Vector4.h"

class LightmapHandle final : public engine::Behaviour {
 public:
  struct LightInfo {
    engine::Handle<engine::Renderer> renderer;
    int32_t lightmapIndex = 0;
    engine::Vector4 lightmapScaleOffset;  // scale x, scale y, offset x, offset y
  };

  std::vector<LightInfo> lights;

  void Start() override;

  static void RegisterType();
};
