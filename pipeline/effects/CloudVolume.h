#pragma once
// The volumetric cloud settings: the cloud box, the shape and erosion noises with their curves,
// the wind and the lighting terms. VolumetricCloudPass turns them into material values per camera.
#include <memory>

#include "engine/particles/ParticleValues.h"
#include "engine/srp/VolumeComponent.h"
#include "pipeline/effects/EffectParameters.h"

namespace engine {

class CloudVolume final : public VolumeComponentOf<CloudVolume> {
 public:
  BoolParameter globalParamsEnabled{false};
  BoolParameter scenePreview{false};
  Lumeth::Rendering::MaterialParameter cloudMat{};
  Texture3DParameter _WorleyNoiseMap{};
  Texture3DParameter _ErosionNoise{};
  TextureParameter _CloudCurveTexture{};
  ClampedIntParameter _NumPrimarySteps{32, 16, 128};
  ClampedIntParameter _NumLightSteps{2, 1, 16};
  Vector3Parameter centerPosition{Vector3{0, 0, 0}};
  Vector3Parameter extents{Vector3{100, 25, 100}};
  ClampedFloatParameter shapeFactor{0.9f, 0, 1};
  MinFloatParameter shapeScale{5, 0.0001f};
  AnimationCurveParameter shapeCurve{DefaultShapeCurve()};
  ClampedFloatParameter erosionFactor{0.8f, 0, 1};
  MinFloatParameter erosionScale{50, 1};
  ClampedFloatParameter altitudeDistortion{0.25f, -1, 1};
  AnimationCurveParameter erosionCurve{DefaultErosionCurve()};
  FloatParameter globalSpeed{0};
  ClampedFloatParameter globalOrientation{0, 0, 360};
  ClampedFloatParameter shapeSpeedMultiplier{1, 0, 1};
  ClampedFloatParameter erosionSpeedMultiplier{0.25f, 0, 1};
  FloatParameter verticalShapeWindSpeed{0};
  ClampedFloatParameter erosionOcclusion{0.1f, 0, 1};
  ClampedFloatParameter densityMultiplier{0.4f, 0, 1};
  ClampedFloatParameter powderEffectIntensity{0.25f, 0, 1};
  ColorParameter baseColor{Color{1, 1, 1, 1}};
  ColorParameter scatteringTint{Color{0, 0, 0, 1}};
  ClampedFloatParameter ambientProbeDimmer{1, 0, 2};
  ClampedFloatParameter _SunLightDimmer{1, 0, 2};
  ClampedFloatParameter _ForwardEccentricity{0.7f, 0, 1};
  ClampedFloatParameter _BackwardEccentricity{-0.7f, -1, 0};
  AnimationCurveParameter AOCurve{DefaultAOCurve()};

  CloudVolume();
  bool IsActive() const { return globalParamsEnabled.value; }
  bool IsTileCompatible() const { return false; }
  // Registers the type with each parameter in declaration order (once).
  static void RegisterType();

  // The default curves (time, value keys), shared by every volume that does not override them.
  static std::shared_ptr<AnimationCurve> DefaultShapeCurve();
  static std::shared_ptr<AnimationCurve> DefaultErosionCurve();
  static std::shared_ptr<AnimationCurve> DefaultAOCurve();
};

}  // namespace engine
