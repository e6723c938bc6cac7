#pragma once
// Volume parameters the game's effect volumes share: the sky's layer count and a material.
#include <cstdint>

#include "engine/graphics/Material.h"
#include "engine/srp/VolumeComponent.h"

namespace Lumeth::Rendering {

// The number of sky layers in use.
enum class LayerNum : int32_t { _1 = 0, _2 = 1, _3 = 2, _4 = 3 };

class LayerNumParameter : public engine::VolumeParameterOf<LayerNum> {
 public:
  explicit LayerNumParameter(LayerNum v, bool overridden = false) : VolumeParameterOf(v, overridden) {}
};

// A material reference (the sky, cloud, blur and ripple materials).
class MaterialParameter : public engine::MaterialReferenceParameter {
 public:
  explicit MaterialParameter(engine::Material* m = nullptr, bool overridden = false)
      : engine::MaterialReferenceParameter(engine::Handle<engine::Material>(m), overridden) {}
};

}  // namespace Lumeth::Rendering
