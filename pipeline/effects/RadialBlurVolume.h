#pragma once
// The radial blur and the screen ripple's volumes, read by the post-effect pass.
#include "engine/srp/VolumeComponent.h"
#include "pipeline/effects/EffectParameters.h"

namespace Lumeth::Rendering {

class RadialBlurVolume final : public engine::VolumeComponentOf<RadialBlurVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  MaterialParameter material{nullptr, true};
  engine::ClampedFloatParameter amount{0, 0, 1};

  RadialBlurVolume() { Parameters({&globalParamsEnabled, &material, &amount}); }
  bool IsActive() const { return amount.value > 0.0f && globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }
  // Registers the type with each parameter in declaration order (once).
  static void RegisterType();
};

class RippleVolume final : public engine::VolumeComponentOf<RippleVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  MaterialParameter material{nullptr, true};

  RippleVolume() { Parameters({&globalParamsEnabled, &material}); }
  bool IsActive() const { return globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }
  // Registers the type with each parameter in declaration order (once).
  static void RegisterType();
};

}  // namespace Lumeth::Rendering
