#pragma once
// Volumetric clouds: per camera the cloud volume's settings become values of the cloud material
// (with the wind advanced), the clouds are marched into a downsampled lighting target (pass 0)
// and composited onto the camera colour (pass 1) before the transparent objects.
#include <memory>
#include <string>

#include "engine/graphics/RenderTexture.h"
#include "engine/particles/ParticleValues.h"
#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "pipeline/effects/CloudWind.h"

namespace engine {
class CloudVolume;
}

namespace Lumeth::Rendering {

// The cloud shaders' property ids.
struct CloudShaderID {
  static int _WorleyNoiseMap();
  static int _ErosionNoise();
  static int _CloudCurveTexture();
  static int _NumPrimarySteps();
  static int _NumLightSteps();
  static int _MediumWindSpeed();
  static int _SmallWindSpeed();
  static int _WindVector();
  static int _MaxAABB();
  static int _MinAABB();
  static int _VerticalShapeWindDisplacement();
  static int _VerticalErosionWindDisplacement();
  static int _ShapeScale();
  static int _WindDirection();
  static int _AltitudeDistortion();
  static int _ShapeFactor();
  static int _ErosionFactor();
  static int _ErosionScale();
  static int _ErosionOcclusion();
  static int _DensityMultiplier();
  static int _PowderEffectIntensity();
  static int _ScatteringTint();
  static int _BaseColor();
  static int _AmbientProbeDimmer();
  static int _SunLightDimmer();
  static int _ForwardEccentricity();
  static int _BackwardEccentricity();
  static int _SourceSize();
};

class VolumetricCloudPass final : public engine::ScriptableRenderPass {
 public:
  static constexpr const char* _CloudLightingTexture = "_CloudLightingTexture";

  VolumetricCloudPass();
  // True when the clouds are drawn for this camera (the volume is active).
  bool Setup(engine::RenderingData& renderingData);
  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  // Releases the lighting target.
  void Dispose();

  // The lighting target's size for a camera target and a downsample power: each side shifted
  // right by power & 31, kept at least 1.
  static int DownsampledSide(int side, int power);

  engine::Handle<engine::RenderTexture> m_CloudLightingTexture;
  engine::Handle<engine::Texture2D> customLutPresetMap;
  CloudWind wind;
  engine::ProfilingSampler m_ProfilingSampler{"VolumetricCloudPass"};
  bool b_CloudVisible = false;
  std::shared_ptr<engine::AnimationCurve> shapeCurve;
  std::shared_ptr<engine::AnimationCurve> erosionCurve;
  std::shared_ptr<engine::AnimationCurve> aoCurve;

 private:
  bool curvesSeen_ = false;
};

}  // namespace Lumeth::Rendering
