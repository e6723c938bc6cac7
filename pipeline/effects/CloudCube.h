#pragma once
// A cloud drawn as a scene object: at start it writes its settings into its renderer's own
// material (when that material uses the cloud cube shader), the box being the renderer's world
// bounds; each frame it advances its own wind and writes the four wind values.
#include <memory>

#include "engine/core/Component.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture3D.h"
#include "engine/math/Color.h"
#include "engine/particles/ParticleValues.h"
#include "pipeline/effects/CloudWind.h"

namespace Lumeth::Rendering {

class CloudCube final : public engine::Behaviour {
 public:
  static constexpr const char* ShaderName = "qmtx/Scene/CloudVolumeCube";
  static constexpr int customLutMapResolution = 64;

  engine::Handle<engine::Texture3D> _WorleyNoiseMap;
  engine::Handle<engine::Texture3D> _ErosionNoise;
  engine::Handle<engine::Texture> _CloudCurveTexture;
  int _NumPrimarySteps = 32;
  int _NumLightSteps = 2;
  float shapeFactor = 0.9f;
  float shapeScale = 5;
  std::shared_ptr<engine::AnimationCurve> shapeCurve;
  float erosionFactor = 0.8f;
  float erosionScale = 50;
  float altitudeDistortion = 0.25f;
  std::shared_ptr<engine::AnimationCurve> erosionCurve;
  float globalSpeed = 0;
  float globalOrientation = 0;
  float shapeSpeedMultiplier = 1;
  float erosionSpeedMultiplier = 0.25f;
  float verticalShapeWindSpeed = 0;
  float erosionOcclusion = 0.1f;
  float densityMultiplier = 0.4f;
  float powderEffectIntensity = 0.25f;
  engine::Color baseColor{1, 1, 1, 1};
  engine::Color scatteringTint{0, 0, 0, 1};
  float ambientProbeDimmer = 1;
  float _SunLightDimmer = 1;
  float _ForwardEccentricity = 0.7f;
  float _BackwardEccentricity = -0.7f;
  std::shared_ptr<engine::AnimationCurve> AOCurve;

  CloudCube();
  void Start() override;
  void Update() override;
  bool TryGetMaterial(engine::Material*& material);
  void SetBuffer(engine::Material* material);
  engine::Texture2D* PrepareCustomLutData();

  CloudWind wind;
  engine::Handle<engine::Texture2D> customLutPresetMap;

  static void RegisterType();

 private:
  engine::Handle<engine::Shader> shader_;
  engine::Handle<engine::Renderer> m_Renderer;
};

// Keeps a material's cloud box ("_MaxAABB", "_MinAABB", where the shader has them) equal to its
// renderer's bounds, every frame.
class CloudBound final : public engine::Behaviour {
 public:
  void Update() override;
  static void RegisterType();

 private:
  engine::Handle<engine::Renderer> m_Renderer;
};

}  // namespace Lumeth::Rendering
