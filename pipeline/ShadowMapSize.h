#pragma once
// Sizes of a square shadow map, in texels.
#include <cstdint>

#include "engine/srp/VolumeComponent.h"

namespace Lumeth::Rendering {

enum class ShadowMapSize : int32_t { _128 = 128, _256 = 256, _512 = 512, _1024 = 1024, _2048 = 2048, _4096 = 4096 };

class ShadowMapSizeParameter final : public engine::VolumeParameterOf<ShadowMapSize> {
 public:
  explicit ShadowMapSizeParameter(ShadowMapSize value, bool overrideState = false)
      : VolumeParameterOf<ShadowMapSize>(value, overrideState) {}
};

}  // namespace Lumeth::Rendering
