#pragma once
// Switches the custom character shadow map on for the cameras it reaches, with the map size per
// quality level and the bias values.
#include "engine/srp/VolumeComponent.h"
#include "pipeline/ShadowMapSize.h"

namespace Lumeth::Rendering {

class ShadowVolume final : public engine::VolumeComponentOf<ShadowVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  ShadowMapSizeParameter lowShadowMapSize{ShadowMapSize::_256};
  ShadowMapSizeParameter midShadowMapSize{ShadowMapSize::_512};
  ShadowMapSizeParameter highShadowMapSize{ShadowMapSize::_1024};
  engine::ClampedFloatParameter depthBias{0.5f, 0.0f, 10.0f};
  engine::ClampedFloatParameter normalBias{0.0f, 0.0f, 10.0f};
  engine::ClampedFloatParameter slopeBias{3.5f, 1.0f, 5.0f};

  ShadowVolume() {
    Parameters({&globalParamsEnabled, &lowShadowMapSize, &midShadowMapSize, &highShadowMapSize, &depthBias, &normalBias,
                &slopeBias});
  }
  bool IsActive() const { return globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }
  // Registers the type with each parameter in declaration order (once).
  static void RegisterType();
};

}  // namespace Lumeth::Rendering
