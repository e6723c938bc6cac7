/*
 * Feeds a cloud material from a scene object in two stages. Start looks up the shader and writes
 * the box, textures and shape settings once; Update then advances the wind and writes only the
 * values that move. Both go through TryGetMaterial, which lets nothing be written to a material
 * with another shader. A smaller second behaviour just copies its renderer's bounds into the
 * shared material each frame.
 */
#include "pipeline/effects/CloudCube.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/VolumetricCloudPass.h"
#include "pipeline/effects/VolumetricCloudUtils.h"

namespace Lumeth::Rendering {

using engine::Vector4;

// Each cube has curves of its own, starting with the default keys.
CloudCube::CloudCube()
    : shapeCurve(std::make_shared<engine::AnimationCurve>(*engine::CloudVolume::DefaultShapeCurve())),
      erosionCurve(std::make_shared<engine::AnimationCurve>(*engine::CloudVolume::DefaultErosionCurve())),
      AOCurve(std::make_shared<engine::AnimationCurve>(*engine::CloudVolume::DefaultAOCurve())) {}

// The shader must be looked up before TryGetMaterial is called, as that compares against it.
// Settings changed after this point reach the material only through another SetBuffer call, apart
// from the wind inputs that Update reads.
void CloudCube::Start() {
  shader_ = engine::Shader::Find(ShaderName);
  engine::Material* m = nullptr;
  if (TryGetMaterial(m)) SetBuffer(m);
}

// Returns true with the renderer's own material only if its shader is the cloud cube shader. In
// every other case, including a missing renderer or a shader that was not found, it returns false
// and leaves the output null. The renderer is looked up once and kept in a handle, and looked up
// again if that handle reads as unset.
bool CloudCube::TryGetMaterial(engine::Material*& material) {
  material = nullptr;
  if (!m_Renderer) m_Renderer = gameObject()->GetComponent<engine::Renderer>();
  engine::Renderer* r = m_Renderer.get();
  if (!r) return false;
  engine::Material* own = r->material();
  if (!own || !shader_ || own->shader() != shader_.get()) return false;
  material = own;
  return true;
}

// Bakes the three curves into customLutPresetMap and returns that texture; the handle stays with
// this cube, so each cube has a table of its own.
engine::Texture2D* CloudCube::PrepareCustomLutData() {
  engine::VolumetricCloudUtils::PrepareCustomLutData(shapeCurve.get(), erosionCurve.get(), AOCurve.get(),
                                                     customLutPresetMap);
  return customLutPresetMap.get();
}

void CloudCube::SetBuffer(engine::Material* m) {
  if (!m) return;
  // The box is in world space and is taken at the time of the call. Without a renderer, default
  // bounds are written.
  const engine::Bounds b = m_Renderer ? m_Renderer->bounds() : engine::Bounds{};
  const engine::Vector3 max = b.max();
  const engine::Vector3 min = b.min();
  m->SetVector(CloudShaderID::_MaxAABB(), Vector4{max.x, max.y, max.z, 0});
  m->SetVector(CloudShaderID::_MinAABB(), Vector4{min.x, min.y, min.z, 0});
  m->SetTexture(CloudShaderID::_WorleyNoiseMap(), _WorleyNoiseMap.get());
  m->SetTexture(CloudShaderID::_ErosionNoise(), _ErosionNoise.get());
  engine::Texture* curve = _CloudCurveTexture.get();
  // An assigned curve texture takes precedence; the table is baked from the curves only when there
  // is none.
  m->SetTexture(CloudShaderID::_CloudCurveTexture(), curve ? curve : PrepareCustomLutData());
  m->SetInt(CloudShaderID::_NumPrimarySteps(), _NumPrimarySteps);
  m->SetInt(CloudShaderID::_NumLightSteps(), _NumLightSteps);
  m->SetFloat(CloudShaderID::_MediumWindSpeed(), shapeSpeedMultiplier);
  m->SetFloat(CloudShaderID::_SmallWindSpeed(), erosionSpeedMultiplier);
  m->SetFloat(CloudShaderID::_ShapeScale(), shapeScale);
  // Scaled down to a quarter: the default 0.25 reaches the shader as 0.0625.
  m->SetFloat(CloudShaderID::_AltitudeDistortion(), altitudeDistortion * 0.25f);
  m->SetFloat(CloudShaderID::_ShapeFactor(), shapeFactor);
  m->SetFloat(CloudShaderID::_ErosionFactor(), erosionFactor);
  m->SetFloat(CloudShaderID::_ErosionScale(), erosionScale);
  m->SetFloat(CloudShaderID::_ErosionOcclusion(), erosionOcclusion);
  // Squaring gives finer control at the low end: 0.4 becomes 0.32, 0.2 becomes 0.08 and 1 becomes
  // 2.
  m->SetFloat(CloudShaderID::_DensityMultiplier(), densityMultiplier * densityMultiplier * 2.0f);
  m->SetFloat(CloudShaderID::_PowderEffectIntensity(), powderEffectIntensity);
  m->SetColor(CloudShaderID::_BaseColor(), baseColor);
  // The tint is inverted and limited to three quarters: a channel at 0 gives 1 and a channel at 1
  // gives 0.25. The default tint (0, 0, 0, 1) therefore becomes (1, 1, 1, 0.25).
  m->SetColor(CloudShaderID::_ScatteringTint(),
              engine::Color{1 - 0.75f * scatteringTint.r, 1 - 0.75f * scatteringTint.g, 1 - 0.75f * scatteringTint.b,
                            1 - 0.75f * scatteringTint.a});
  m->SetFloat(CloudShaderID::_AmbientProbeDimmer(), ambientProbeDimmer);
  m->SetFloat(CloudShaderID::_SunLightDimmer(), _SunLightDimmer);
  m->SetFloat(CloudShaderID::_ForwardEccentricity(), _ForwardEccentricity);
  m->SetFloat(CloudShaderID::_BackwardEccentricity(), _BackwardEccentricity);
}

void CloudCube::Update() {
  engine::Material* m = nullptr;
  // While the material does not qualify, the wind stands still as well, since Step is not reached.
  if (!TryGetMaterial(m)) return;
  // Step has to come first: the writes below read the offsets it has just advanced, while the
  // direction is its return value.
  const engine::Vector2 dir = wind.Step(globalSpeed, globalOrientation, verticalShapeWindSpeed, erosionSpeedMultiplier);
  m->SetVector(CloudShaderID::_WindVector(), Vector4{wind.windVector.x, wind.windVector.y, 0, 0});
  m->SetVector(CloudShaderID::_WindDirection(), Vector4{dir.x, dir.y, 0, 0});
  m->SetFloat(CloudShaderID::_VerticalShapeWindDisplacement(), wind.verticalShapeOffset);
  m->SetFloat(CloudShaderID::_VerticalErosionWindDisplacement(), wind.verticalErosionOffset);
}

void CloudBound::Update() {
  if (!m_Renderer) m_Renderer = gameObject()->GetComponent<engine::Renderer>();
  engine::Renderer* r = m_Renderer.get();
  if (!r) return;
  // Uses the shared material, so no copy is made for this renderer and the box reaches every
  // renderer that uses the same material.
  engine::Material* m = r->sharedMaterial();
  if (!m) return;
  const engine::Bounds b = r->bounds();
  // Each corner is checked separately, so a shader that declares only one of them still receives
  // it.
  if (m->HasProperty(CloudShaderID::_MaxAABB())) m->SetVector(CloudShaderID::_MaxAABB(), Vector4{b.max().x, b.max().y, b.max().z, 0});
  if (m->HasProperty(CloudShaderID::_MinAABB())) m->SetVector(CloudShaderID::_MinAABB(), Vector4{b.min().x, b.min().y, b.min().z, 0});
}

void CloudCube::RegisterType() {
  if (engine::TypeRegistry::Find("CloudCube")) return;
  engine::TypeBuilder<CloudCube, engine::Behaviour>("CloudCube", "Behaviour")
      .Field("_NumPrimarySteps", &CloudCube::_NumPrimarySteps)
      .Field("_NumLightSteps", &CloudCube::_NumLightSteps)
      .Field("shapeFactor", &CloudCube::shapeFactor)
      .Field("shapeScale", &CloudCube::shapeScale)
      .Field("erosionFactor", &CloudCube::erosionFactor)
      .Field("erosionScale", &CloudCube::erosionScale)
      .Field("altitudeDistortion", &CloudCube::altitudeDistortion)
      .Field("globalSpeed", &CloudCube::globalSpeed)
      .Field("globalOrientation", &CloudCube::globalOrientation)
      .Field("shapeSpeedMultiplier", &CloudCube::shapeSpeedMultiplier)
      .Field("erosionSpeedMultiplier", &CloudCube::erosionSpeedMultiplier)
      .Field("verticalShapeWindSpeed", &CloudCube::verticalShapeWindSpeed)
      .Field("erosionOcclusion", &CloudCube::erosionOcclusion)
      .Field("densityMultiplier", &CloudCube::densityMultiplier)
      .Field("powderEffectIntensity", &CloudCube::powderEffectIntensity)
      .Field("baseColor", &CloudCube::baseColor)
      .Field("scatteringTint", &CloudCube::scatteringTint)
      .Field("ambientProbeDimmer", &CloudCube::ambientProbeDimmer)
      .Field("_SunLightDimmer", &CloudCube::_SunLightDimmer)
      .Field("_ForwardEccentricity", &CloudCube::_ForwardEccentricity)
      .Field("_BackwardEccentricity", &CloudCube::_BackwardEccentricity);
  engine::content::RegisterRegistryComponent<CloudCube>("CloudCube");
}

void CloudBound::RegisterType() {
  if (engine::TypeRegistry::Find("CloudBound")) return;
  // No fields are listed because this behaviour has no settings; its only state is the cached
  // renderer handle.
  engine::TypeBuilder<CloudBound, engine::Behaviour>("CloudBound", "Behaviour");
  engine::content::RegisterRegistryComponent<CloudBound>("CloudBound");
}

}  // namespace Lumeth::Rendering
