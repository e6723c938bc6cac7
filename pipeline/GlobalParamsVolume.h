/*
 * Each setting is a parameter object whose initialiser gives its default and, for the clamped
 * floats, the lowest and highest value allowed. The defaults keep the volume inactive, because
 * IsActive looks at globalParamsEnabled and at no other field. Readers fetch the blended component
 * from the camera's volume stack and take the value of the field they need. ShadowCasterPass does
 * so for globalCharLightAngle without asking IsActive first, so that field matters even while the
 * switch is off.
 */
#pragma once
// The volume of scene and character lighting, shadow strengths and fog that the pipeline's
// volumes blend per camera; published by GlobalParamsPass.
#include "engine/srp/VolumeComponent.h"

namespace Lumeth::Rendering {

class GlobalParamsVolume final : public engine::VolumeComponentOf<GlobalParamsVolume> {
 public:
  engine::BoolParameter globalParamsEnabled{false};
  engine::ColorParameter globalSceneColor{engine::Color{1, 1, 1, 1}};
  engine::ClampedFloatParameter globalSceneDirectDiffuse{1, 0, 5};
  engine::ClampedFloatParameter globalSceneDirectSpecular{1, 0, 5};
  engine::ColorParameter globalSceneIndirectColor{engine::Color{1, 1, 1, 1}};
  engine::ColorParameter globalSceneIndirectSpecularColor{engine::Color{1, 1, 1, 1}};
  engine::ClampedFloatParameter globalSceneIndirectDiffuse{1, 0, 5};
  engine::ClampedFloatParameter globalSceneIndirectSpecular{1, 0, 5};
  engine::ColorParameter globalCharColor{engine::Color{1, 1, 1, 1}};
  engine::ClampedFloatParameter globalCharDirectDiffuse{1, 0, 5};
  engine::ClampedFloatParameter globalCharDirectSpecular{1, 0, 5};
  engine::ClampedFloatParameter globalCharIndirectDiffuse{1, 0, 5};
  engine::ClampedFloatParameter globalCharIndirectSpecular{1, 0, 5};
  // The three ambient defaults darken from sky to ground: the red channel goes 0.212, 0.114,
  // 0.047.
  engine::ColorParameter globalCharSkyColor{engine::Color{0.212f, 0.227f, 0.259f, 1}};
  engine::ColorParameter globalCharEquatorColor{engine::Color{0.114f, 0.125f, 0.133f, 1}};
  engine::ColorParameter globalCharGroundColor{engine::Color{0.047f, 0.043f, 0.035f, 1}};
  engine::TextureParameter globalMatCap{engine::Handle<engine::Texture>{}, true};
  engine::ClampedFloatParameter globalCharAO{1, 0, 1};
  engine::ClampedFloatParameter globalCharPointLight{0.1f, 0, 1};
  engine::ColorParameter globalCharLightColor{engine::Color{0, 0, 0, 1}};
  // Euler angles that ShadowCasterPass::Setup applies to the camera's forward direction to get the
  // custom shadow's light direction. At the default of zero the light looks the same way as the
  // camera.
  engine::Vector3Parameter globalCharLightAngle{engine::Vector3{0, 0, 0}};
  engine::ClampedFloatParameter globalCharRoughness{1, 0, 4};
  engine::ClampedFloatParameter globalCSMIntensity{1, 0, 1};
  engine::ClampedFloatParameter globalVSMIntensity{1, 0, 1};
  engine::ClampedFloatParameter globalMaskIntensity{1, 0, 1};
  // The range ends at 0.9, unlike the three intensities above, which reach 1.
  engine::ClampedFloatParameter globalPlanarShadowIntensity{0.6f, 0, 0.9f};
  engine::ColorParameter heightFogColor{engine::Color{1, 1, 1, 1}};
  // The default top lies one unit below the default bottom, as start does below end further down,
  // so neither span is zero by default.
  engine::FloatParameter heightFogTop{10000};
  engine::FloatParameter heightFogBottom{10001};
  engine::ColorParameter depthFogColor{engine::Color{1, 1, 1, 1}};
  engine::FloatParameter start{10000};
  engine::FloatParameter end{10001};
  engine::TextureParameter fogNoiseMap{};
  engine::FloatParameter fogNoiseIntensity{0};
  engine::FloatParameter fogNoiseTiling{0.0001f};
  engine::Vector2Parameter fogNoiseSpeed{engine::Vector2{0.05f, 0.05f}};
  engine::ColorParameter globalFogEndColor{engine::Color{1, 1, 1, 1}};
  engine::ColorParameter globalFogStartColor{engine::Color{1, 1, 1, 1}};
  engine::Vector3Parameter globalFogDistance{engine::Vector3{0, 150, 300}};
  engine::Vector2Parameter globalFogSky{engine::Vector2{-999, -999}};
  engine::BoolParameter globalFogHeightEnabled{false};
  engine::FloatParameter globalFogHeightRelative{0};
  engine::Vector2Parameter globalFogHeight{engine::Vector2{-20, 10}};
  engine::BoolParameter globalFogNoiseEnabled{false};
  engine::TextureParameter globalFogNoise{};
  // Zero by default, like fogNoiseIntensity, while the two tiling defaults differ widely: 1 here,
  // 0.0001 there.
  engine::FloatParameter globalFogNoiseIntensity{0};
  engine::FloatParameter globalFogNoiseTiling{1};
  engine::Vector2Parameter globalFogNoiseSpeed{engine::Vector2{0, 0}};
  engine::FloatParameter globalParamsGradual{0};

  GlobalParamsVolume();
  bool IsActive() const { return globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }

  // Its parameters as registry fields, in declaration order (bundles carry their values).
  static void RegisterType();
};

}  // namespace Lumeth::Rendering
