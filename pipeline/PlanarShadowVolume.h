#pragma once
// Switches the planar character shadows on for the cameras it reaches.
#include "engine/srp/VolumeComponent.h"

namespace Lumeth::Rendering {

class PlanarShadowVolume final : public engine::VolumeComponentOf<PlanarShadowVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  engine::BoolParameter usePlanarShadow{false};
  engine::MinFloatParameter shadowDistanceSqr{4.0f, 0.1f, true};

  PlanarShadowVolume() { Parameters({&globalParamsEnabled, &usePlanarShadow, &shadowDistanceSqr}); }
  bool IsActive() const { return globalParamsEnabled.value && usePlanarShadow.value; }
  bool IsTileCompatible() const { return false; }

  static void RegisterType();
};

}  // namespace Lumeth::Rendering
