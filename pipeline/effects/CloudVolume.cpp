#include "pipeline/effects/CloudVolume.h"

namespace engine {

namespace {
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
  static const auto curve = Curve({{0, 0}, {0.5f, 0.7f}, {1, 0}});
  return curve;
}
std::shared_ptr<AnimationCurve> CloudVolume::DefaultErosionCurve() {
  static const auto curve = Curve({{0, 0.9f}, {0.5f, 1}, {1, 0.95f}});
  return curve;
}
std::shared_ptr<AnimationCurve> CloudVolume::DefaultAOCurve() {
  static const auto curve = Curve({{0, 1}, {1, 0}});
  return curve;
}

CloudVolume::CloudVolume() {
  Parameters({&globalParamsEnabled, &scenePreview, &cloudMat, &_WorleyNoiseMap, &_ErosionNoise, &_CloudCurveTexture,
              &_NumPrimarySteps, &_NumLightSteps, &centerPosition, &extents, &shapeFactor, &shapeScale, &shapeCurve,
              &erosionFactor, &erosionScale, &altitudeDistortion, &erosionCurve, &globalSpeed, &globalOrientation,
              &shapeSpeedMultiplier, &erosionSpeedMultiplier, &verticalShapeWindSpeed, &erosionOcclusion,
              &densityMultiplier, &powderEffectIntensity, &baseColor, &scatteringTint, &ambientProbeDimmer,
              &_SunLightDimmer, &_ForwardEccentricity, &_BackwardEccentricity, &AOCurve});
}

}  // namespace engine
