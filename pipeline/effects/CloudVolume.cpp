/*
 * Builds the cloud settings component and makes its parameters known in two ways: the constructor
 * hands the member addresses to the base class for each instance, and RegisterType ties the same
 * members to string names once. The default curve functions feed the header's member initialisers,
 * so they run before the constructor body. Both lists hold the same members in the same order, and
 * a new setting has to be added to each.
 */
#include "pipeline/effects/CloudVolume.h"

#include "engine/core/TypeRegistry.h"
#include "pipeline/VolumeParameterNames.h"

namespace engine {

namespace {
// Adds the keys in the order given; the callers below list them by rising time. An empty list
// gives a curve without keys.
std::shared_ptr<AnimationCurve> Curve(std::initializer_list<std::pair<float, float>> keys) {
  auto c = std::make_shared<AnimationCurve>();
  for (const auto& [t, v] : keys) {
    Keyframe k;
    k.time = t;
    k.value = v;
    c->AddKey(k);
  }
  return c;
}
}  // namespace

// One object per default curve for the process: every camera's stack hands out the same one,
// so cameras taking the defaults do not rebuild the lookup texture in turn.
std::shared_ptr<AnimationCurve> CloudVolume::DefaultShapeCurve() {
  // The static is built on the first call, and later calls copy the pointer, not the curve, so a
  // key changed through one returned pointer shows for every holder. The keys rise from 0 to 0.7
  // at time 0.5 and fall back to 0 at time 1.
  static const auto curve = Curve({{0, 0}, {0.5f, 0.7f}, {1, 0}});
  return curve;
}
std::shared_ptr<AnimationCurve> CloudVolume::DefaultErosionCurve() {
  // The keys stay near 1: 0.9 at the start, 1 at time 0.5 and 0.95 at the end.
  static const auto curve = Curve({{0, 0.9f}, {0.5f, 1}, {1, 0.95f}});
  return curve;
}
std::shared_ptr<AnimationCurve> CloudVolume::DefaultAOCurve() {
  static const auto curve = Curve({{0, 1}, {1, 0}});
  return curve;
}

CloudVolume::CloudVolume() {
  // The members already hold their defaults when this body runs. The pointers lead into this
  // object and are valid only as long as it lives.
  Parameters({&globalParamsEnabled, &scenePreview, &cloudMat, &_WorleyNoiseMap, &_ErosionNoise, &_CloudCurveTexture,
              &_NumPrimarySteps, &_NumLightSteps, &centerPosition, &extents, &shapeFactor, &shapeScale, &shapeCurve,
              &erosionFactor, &erosionScale, &altitudeDistortion, &erosionCurve, &globalSpeed, &globalOrientation,
              &shapeSpeedMultiplier, &erosionSpeedMultiplier, &verticalShapeWindSpeed, &erosionOcclusion,
              &densityMultiplier, &powderEffectIntensity, &baseColor, &scatteringTint, &ambientProbeDimmer,
              &_SunLightDimmer, &_ForwardEccentricity, &_BackwardEccentricity, &AOCurve});
}

void CloudVolume::RegisterType() {
  // A repeated call ends here. The name tested must equal the one given to the builder, or the
  // guard would miss the earlier registration.
  if (TypeRegistry::Find("CloudVolume")) return;
  // Pointers to members are registered rather than addresses, so one registration serves every
  // instance.
  VolumeComponentBuilder<CloudVolume>("CloudVolume")
      .Parameter("globalParamsEnabled", &CloudVolume::globalParamsEnabled)
      .Parameter("scenePreview", &CloudVolume::scenePreview)
      .Parameter("cloudMat", &CloudVolume::cloudMat)
      .Parameter("_WorleyNoiseMap", &CloudVolume::_WorleyNoiseMap)
      .Parameter("_ErosionNoise", &CloudVolume::_ErosionNoise)
      .Parameter("_CloudCurveTexture", &CloudVolume::_CloudCurveTexture)
      .Parameter("_NumPrimarySteps", &CloudVolume::_NumPrimarySteps)
      .Parameter("_NumLightSteps", &CloudVolume::_NumLightSteps)
      .Parameter("centerPosition", &CloudVolume::centerPosition)
      .Parameter("extents", &CloudVolume::extents)
      .Parameter("shapeFactor", &CloudVolume::shapeFactor)
      .Parameter("shapeScale", &CloudVolume::shapeScale)
      .Parameter("shapeCurve", &CloudVolume::shapeCurve)
      .Parameter("erosionFactor", &CloudVolume::erosionFactor)
      .Parameter("erosionScale", &CloudVolume::erosionScale)
      .Parameter("altitudeDistortion", &CloudVolume::altitudeDistortion)
      .Parameter("erosionCurve", &CloudVolume::erosionCurve)
      .Parameter("globalSpeed", &CloudVolume::globalSpeed)
      .Parameter("globalOrientation", &CloudVolume::globalOrientation)
      .Parameter("shapeSpeedMultiplier", &CloudVolume::shapeSpeedMultiplier)
      .Parameter("erosionSpeedMultiplier", &CloudVolume::erosionSpeedMultiplier)
      .Parameter("verticalShapeWindSpeed", &CloudVolume::verticalShapeWindSpeed)
      .Parameter("erosionOcclusion", &CloudVolume::erosionOcclusion)
      .Parameter("densityMultiplier", &CloudVolume::densityMultiplier)
      .Parameter("powderEffectIntensity", &CloudVolume::powderEffectIntensity)
      .Parameter("baseColor", &CloudVolume::baseColor)
      .Parameter("scatteringTint", &CloudVolume::scatteringTint)
      .Parameter("ambientProbeDimmer", &CloudVolume::ambientProbeDimmer)
      .Parameter("_SunLightDimmer", &CloudVolume::_SunLightDimmer)
      .Parameter("_ForwardEccentricity", &CloudVolume::_ForwardEccentricity)
      .Parameter("_BackwardEccentricity", &CloudVolume::_BackwardEccentricity)
      .Parameter("AOCurve", &CloudVolume::AOCurve);
}

}  // namespace engine
