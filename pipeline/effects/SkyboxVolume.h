#pragma once
// The layered sky: its material, up to four texture layers with placement and tints, and a
// vertical fog band. SkyBoxPass copies the blended values into the material per camera.
#include "engine/srp/VolumeComponent.h"
#include "pipeline/effects/EffectParameters.h"

namespace Lumeth::Rendering {

class SkyboxVolume final : public engine::VolumeComponentOf<SkyboxVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  MaterialParameter skyboxQuadMat{};
  engine::BoolParameter followFOV{false};
  engine::ClampedFloatParameter maxFOV{60, 0.01f, 180};
  LayerNumParameter layerNum{LayerNum::_1};
  engine::TextureParameter skyMap{};
  engine::Vector4Parameter skyMapScaleOffset{engine::Vector4{1, 1, 0, 0}};
  engine::TextureParameter skyMap1{};
  engine::ColorParameter skyMap1Tint{engine::Color{1, 1, 1, 1}};
  engine::Vector4Parameter skyMap1ScaleOffset{engine::Vector4{1, 1, 0, 0}};
  engine::TextureParameter skyMap2{};
  engine::ColorParameter skyMap2Tint{engine::Color{1, 1, 1, 1}};
  engine::Vector4Parameter skyMap2ScaleOffset{engine::Vector4{1, 1, 0, 0}};
  engine::TextureParameter skyMap3{};
  engine::ColorParameter skyMap3Tint{engine::Color{1, 1, 1, 1}};
  engine::Vector4Parameter skyMap3ScaleOffset{engine::Vector4{1, 1, 0, 0}};
  engine::ClampedFloatParameter skyFogTop{0.6f, 0, 1};
  engine::ClampedFloatParameter skyFogBottom{0.4f, 0, 1};

  SkyboxVolume() {
    Parameters({&globalParamsEnabled, &skyboxQuadMat, &followFOV, &maxFOV, &layerNum, &skyMap, &skyMapScaleOffset,
                &skyMap1, &skyMap1Tint, &skyMap1ScaleOffset, &skyMap2, &skyMap2Tint, &skyMap2ScaleOffset, &skyMap3,
                &skyMap3Tint, &skyMap3ScaleOffset, &skyFogTop, &skyFogBottom});
  }
  bool IsActive() const { return globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }
  // Registers the type with each parameter in declaration order (once).
  static void RegisterType();
};

}  // namespace Lumeth::Rendering
