/*
 * Setup prepares the cloud material and the lighting target that Configure and Execute then use.
 * It records in b_CloudVisible whether this camera has clouds, and the later steps draw nothing
 * when that is false, even if a target remains from an earlier camera. The wind, the curve lookup
 * texture and the lighting target outlive a single camera: the wind moves on with each active
 * Setup, while the two textures are renewed only when their inputs change.
 */
#include "pipeline/effects/VolumetricCloudPass.h"

#include "engine/graphics/Shader.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/Volume.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/PassCommandBuffer.h"
#include "pipeline/effects/VolumetricCloudUtils.h"

namespace Lumeth::Rendering {

// #name turns the identifier into the property string, so the function and the shader property
// cannot drift apart; the id is looked up once, on the first call.
#define MORVANE_CLOUD_ID(name)                                  \
  int CloudShaderID::name() {                                   \
    static const int id = engine::Shader::PropertyToID(#name);  \
    return id;                                                  \
  }
MORVANE_CLOUD_ID(_WorleyNoiseMap)
MORVANE_CLOUD_ID(_ErosionNoise)
MORVANE_CLOUD_ID(_CloudCurveTexture)
MORVANE_CLOUD_ID(_NumPrimarySteps)
MORVANE_CLOUD_ID(_NumLightSteps)
MORVANE_CLOUD_ID(_MediumWindSpeed)
MORVANE_CLOUD_ID(_SmallWindSpeed)
MORVANE_CLOUD_ID(_WindVector)
MORVANE_CLOUD_ID(_MaxAABB)
MORVANE_CLOUD_ID(_MinAABB)
MORVANE_CLOUD_ID(_VerticalShapeWindDisplacement)
MORVANE_CLOUD_ID(_VerticalErosionWindDisplacement)
MORVANE_CLOUD_ID(_ShapeScale)
MORVANE_CLOUD_ID(_WindDirection)
MORVANE_CLOUD_ID(_AltitudeDistortion)
MORVANE_CLOUD_ID(_ShapeFactor)
MORVANE_CLOUD_ID(_ErosionFactor)
MORVANE_CLOUD_ID(_ErosionScale)
MORVANE_CLOUD_ID(_ErosionOcclusion)
MORVANE_CLOUD_ID(_DensityMultiplier)
MORVANE_CLOUD_ID(_PowderEffectIntensity)
MORVANE_CLOUD_ID(_ScatteringTint)
MORVANE_CLOUD_ID(_BaseColor)
MORVANE_CLOUD_ID(_AmbientProbeDimmer)
MORVANE_CLOUD_ID(_SunLightDimmer)
MORVANE_CLOUD_ID(_ForwardEccentricity)
MORVANE_CLOUD_ID(_BackwardEccentricity)
MORVANE_CLOUD_ID(_SourceSize)
#undef MORVANE_CLOUD_ID

using engine::Vector4;

VolumetricCloudPass::VolumetricCloudPass() {
  renderPassEvent = engine::RenderPassEvents::BeforeRenderingTransparents - 10;
  profilingName = "VolumetricCloudPass";
}

// The mask keeps the shift count within 0 to 31, since shifting an int by 32 or more, or by a
// negative count, is undefined. 1080 with power 1 gives 540, 3 with power 2 gives 0 and so becomes
// 1, and power 33 acts as 1.
int VolumetricCloudPass::DownsampledSide(int side, int power) {
  const int shifted = side >> (power & 31);
  return shifted < 1 ? 1 : shifted;
}

bool VolumetricCloudPass::Setup(engine::RenderingData& renderingData) {
  // Cleared up front, so each early return below leaves the clouds hidden for this camera.
  b_CloudVisible = false;
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  engine::CloudVolume* v = stack ? stack->GetComponent<engine::CloudVolume>() : nullptr;
  if (!v || !v->IsActive()) return false;
  engine::Material* m = v->cloudMat.value.get();
  if (!m) return false;  // the hub asks only with a material
  engine::RenderTextureDescriptor desc = renderingData.cameraData.cameraTargetDescriptor;
  desc.colorFormat = engine::RenderTextureFormat::ARGB32;
  const int power = renderingData.postProcessingData.cloudDownsamplePower;
  desc.width = DownsampledSide(desc.width, power);
  desc.height = DownsampledSide(desc.height, power);
  const engine::Vector3 center = v->centerPosition.value;
  const engine::Vector3 ext = v->extents.value;

  // Only a replaced curve object rebuilds the lookup texture; keys edited in place do not.
  if (!curvesSeen_ || v->shapeCurve.value != shapeCurve || v->erosionCurve.value != erosionCurve ||
      v->AOCurve.value != aoCurve) {
    // Empty curve members would equal a volume whose curves are all null, and the lookup texture
    // would then not be built; this flag forces the first build.
    curvesSeen_ = true;
    shapeCurve = v->shapeCurve.value;
    erosionCurve = v->erosionCurve.value;
    aoCurve = v->AOCurve.value;
    engine::VolumetricCloudUtils::PrepareCustomLutData(shapeCurve.get(), erosionCurve.get(), aoCurve.get(),
                                                       customLutPresetMap);
  }

  // Step advances the stored offsets and returns the direction, so it has to run before the wind
  // fields are read below. A Setup call that reaches this point moves the wind once.
  const engine::Vector2 dir = wind.Step(v->globalSpeed.value, v->globalOrientation.value,
                                        v->verticalShapeWindSpeed.value, v->erosionSpeedMultiplier.value);
  m->SetVector(CloudShaderID::_WindVector(), Vector4{wind.windVector.x, wind.windVector.y, 0, 0});
  m->SetVector(CloudShaderID::_WindDirection(), Vector4{dir.x, dir.y, 0, 0});
  m->SetFloat(CloudShaderID::_VerticalShapeWindDisplacement(), wind.verticalShapeOffset);
  m->SetFloat(CloudShaderID::_VerticalErosionWindDisplacement(), wind.verticalErosionOffset);
  // Box corners come from the centre and half-sizes: centre y 100 with extent 20 spans 80 to 120.
  m->SetVector(CloudShaderID::_MaxAABB(), Vector4{center.x + ext.x, center.y + ext.y, center.z + ext.z, 0});
  m->SetVector(CloudShaderID::_MinAABB(), Vector4{center.x - ext.x, center.y - ext.y, center.z - ext.z, 0});
  m->SetTexture(CloudShaderID::_WorleyNoiseMap(), v->_WorleyNoiseMap.value.get());
  m->SetTexture(CloudShaderID::_ErosionNoise(), v->_ErosionNoise.value.get());
  engine::Texture* curveTexture = v->_CloudCurveTexture.value.get();
  // A texture set on the volume takes precedence over the one baked from the curves.
  m->SetTexture(CloudShaderID::_CloudCurveTexture(), curveTexture ? curveTexture : customLutPresetMap.get());
  m->SetInt(CloudShaderID::_NumPrimarySteps(), v->_NumPrimarySteps.value);
  m->SetInt(CloudShaderID::_NumLightSteps(), v->_NumLightSteps.value);
  m->SetFloat(CloudShaderID::_MediumWindSpeed(), v->shapeSpeedMultiplier.value);
  m->SetFloat(CloudShaderID::_SmallWindSpeed(), v->erosionSpeedMultiplier.value);
  m->SetFloat(CloudShaderID::_ShapeScale(), v->shapeScale.value);
  m->SetFloat(CloudShaderID::_AltitudeDistortion(), v->altitudeDistortion.value * 0.25f);
  m->SetFloat(CloudShaderID::_ShapeFactor(), v->shapeFactor.value);
  m->SetFloat(CloudShaderID::_ErosionFactor(), v->erosionFactor.value);
  m->SetFloat(CloudShaderID::_ErosionScale(), v->erosionScale.value);
  m->SetFloat(CloudShaderID::_ErosionOcclusion(), v->erosionOcclusion.value);
  const float density = v->densityMultiplier.value;
  // Squaring gives finer steps at the low end: 0.1 becomes 0.02, 0.5 stays 0.5 and 1 becomes 2.
  m->SetFloat(CloudShaderID::_DensityMultiplier(), density * density * 2.0f);
  m->SetFloat(CloudShaderID::_PowderEffectIntensity(), v->powderEffectIntensity.value);
  m->SetColor(CloudShaderID::_BaseColor(), v->baseColor.value);
  const engine::Color tint = v->scatteringTint.value;
  // The tint is inverted and scaled by 0.75: a channel of 0 gives 1 and a channel of 1 gives 0.25,
  // so tints up to 1 do not reach zero.
  m->SetColor(CloudShaderID::_ScatteringTint(),
              engine::Color{1 - 0.75f * tint.r, 1 - 0.75f * tint.g, 1 - 0.75f * tint.b, 1 - 0.75f * tint.a});
  m->SetFloat(CloudShaderID::_AmbientProbeDimmer(), v->ambientProbeDimmer.value);
  m->SetFloat(CloudShaderID::_SunLightDimmer(), v->_SunLightDimmer.value);
  m->SetFloat(CloudShaderID::_ForwardEccentricity(), v->_ForwardEccentricity.value);
  m->SetFloat(CloudShaderID::_BackwardEccentricity(), v->_BackwardEccentricity.value);
  const float w = static_cast<float>(desc.width);
  const float h = static_cast<float>(desc.height);
  // Holds size and texel size together; DownsampledSide keeps both sides at least 1, so the
  // reciprocals are finite. 960 by 540 gives 1/960 and 1/540.
  m->SetVector(CloudShaderID::_SourceSize(), Vector4{w, h, 1.0f / w, 1.0f / h});

  // The lighting target stays while its size matches.
  engine::RenderTexture* rt = m_CloudLightingTexture.get();
  if (!rt || rt->width() != desc.width || rt->height() != desc.height) {
    // The old target is released before the handle is replaced, otherwise the pass would lose its
    // only reference to it.
    Dispose();
    engine::RenderTextureDescriptor d;
    d.width = desc.width;
    d.height = desc.height;
    d.volumeDepth = 1;
    d.depthBufferBits = 0;
    d.colorFormat = desc.colorFormat;
    d.sRGB = desc.sRGB;
    d.dimension = engine::TextureDimension::Tex2D;
    d.enableRandomWrite = false;
    d.useMipMap = false;
    d.autoGenerateMips = false;
    d.msaaSamples = 1;
    d.useDynamicScale = false;
    rt = engine::Object::New<engine::RenderTexture>(d);
    rt->setName(_CloudLightingTexture);
    rt->setFilterMode(engine::FilterMode::Bilinear);
    rt->setWrapMode(engine::TextureWrapMode::Clamp);
    rt->Create();
    m_CloudLightingTexture = rt;
  }
  b_CloudVisible = true;
  return true;
}

void VolumetricCloudPass::Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor&) {
  // Reset before the early return, so a camera without clouds does not keep an override from an
  // earlier one.
  setOverrideCameraTarget(false);
  if (!b_CloudVisible || !m_CloudLightingTexture) return;
  ConfigureTarget(engine::RenderTargetHandle(_CloudLightingTexture), engine::RenderTargetHandle::CameraTarget());
  // The old colour need not be loaded because the clear below overwrites it, but the result is
  // stored for the composite in Execute. Depth is neither loaded nor kept.
  cmd.SetRenderTarget(_CloudLightingTexture, engine::RenderBufferLoadAction::DontCare,
                      engine::RenderBufferStoreAction::Store, engine::RenderBufferLoadAction::DontCare,
                      engine::RenderBufferStoreAction::DontCare);
  cmd.ClearRenderTarget(false, true, engine::Color{0, 0, 0, 0});
}

void VolumetricCloudPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  if (!b_CloudVisible) return;
  // Setup keeps no material pointer, so the material is fetched again from the volume; if it or
  // the target has gone, nothing is drawn.
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  engine::CloudVolume* v = stack ? stack->GetComponent<engine::CloudVolume>() : nullptr;
  engine::Material* m = v ? v->cloudMat.value.get() : nullptr;
  engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
  engine::RenderTexture* rt = m_CloudLightingTexture.get();
  if (!m || !renderer || !rt) return;
  PassCommandBuffer cmd("VolumetricCloudPass");
  {
    engine::ProfilingScope scope(cmd.get(), m_ProfilingSampler);
    cmd->Blit(engine::RenderTargetIdentifier::None(), engine::RenderTargetIdentifier(rt), m, 0);
    cmd->SetGlobalTexture(_CloudLightingTexture, engine::RenderTargetIdentifier(rt));
    cmd->Blit(engine::RenderTargetIdentifier(rt), renderer->cameraColorTarget(), m, 1);
  }
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
}

void VolumetricCloudPass::Dispose() {
  // Release frees the texture's GPU memory and Destroy removes the object. With the handle
  // cleared, a repeated call does nothing and the next active Setup creates a new target.
  if (engine::RenderTexture* rt = m_CloudLightingTexture.get()) {
    rt->Release();
    engine::Object::Destroy(rt);
  }
  m_CloudLightingTexture = nullptr;
}

}  // namespace Lumeth::Rendering
