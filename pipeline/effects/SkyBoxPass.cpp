/*
 * Turns the current SkyboxVolume into one full-screen draw. Setup finds the volume on the global
 * stack, writes its values and shader keywords into the volume's own material and keeps that
 * material in skyboxMat. Execute takes the material from skyboxMat alone, so it has to follow a
 * Setup that returned true.
 */
#include "pipeline/effects/SkyBoxPass.h"

#include <algorithm>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/Volume.h"
#include "pipeline/effects/PassCommandBuffer.h"
#include "pipeline/effects/SkyboxVolume.h"

namespace Lumeth::Rendering {

// The static sits inside the function, so the name is looked up on the first call and the id is
// reused after that.
#define MORVANE_SHADER_ID(fn, text)                          \
  int SkyBoxPass::fn() {                                     \
    static const int id = engine::Shader::PropertyToID(text); \
    return id;                                               \
  }
MORVANE_SHADER_ID(_BaseScale, "_BaseScale")
MORVANE_SHADER_ID(_FogParam, "_FogParam")
MORVANE_SHADER_ID(_SkyMap, "_SkyMap")
MORVANE_SHADER_ID(_SkyMap1, "_SkyMap1")
MORVANE_SHADER_ID(_SkyMap2, "_SkyMap2")
MORVANE_SHADER_ID(_SkyMap3, "_SkyMap3")
MORVANE_SHADER_ID(_SkyMap_ST, "_SkyMap_ST")
MORVANE_SHADER_ID(_SkyMap1_ST, "_SkyMap1_ST")
MORVANE_SHADER_ID(_SkyMap2_ST, "_SkyMap2_ST")
MORVANE_SHADER_ID(_SkyMap3_ST, "_SkyMap3_ST")
MORVANE_SHADER_ID(_SkyMap1Tint, "_SkyMap1Tint")
MORVANE_SHADER_ID(_SkyMap2Tint, "_SkyMap2Tint")
MORVANE_SHADER_ID(_SkyMap3Tint, "_SkyMap3Tint")
#undef MORVANE_SHADER_ID

SkyBoxPass::SkyBoxPass() {
  renderPassEvent = engine::RenderPassEvents::BeforeRenderingSkybox;
  profilingName = "SkyBoxPass";
}

bool SkyBoxPass::Setup(engine::RenderingData& renderingData) {
  const engine::Camera* camera = renderingData.cameraData.camera;
  // 60 equals the default maxFOV, so without a camera the default scale comes out as 1.
  const float fov = camera ? camera->fieldOfView() : 60.0f;
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  SkyboxVolume* sky = stack ? stack->GetComponent<SkyboxVolume>() : nullptr;
  if (!sky || !sky->globalParamsEnabled.value) return false;
  engine::Material* m = sky->skyboxQuadMat.value.get();
  if (!m) return false;  // the hub asks only with a material; nothing to write without one
  // The 0.01 floor declared for maxFOV keeps the divisor above zero. A 45 degree camera with
  // maxFOV 60 gives 0.75.
  m->SetFloat(_BaseScale(), fov / sky->maxFOV.value);
  m->SetTexture(_SkyMap(), sky->skyMap.value.get());
  m->SetTexture(_SkyMap1(), sky->skyMap1.value.get());
  m->SetTexture(_SkyMap2(), sky->skyMap2.value.get());
  m->SetTexture(_SkyMap3(), sky->skyMap3.value.get());
  m->SetVector(_SkyMap_ST(), sky->skyMapScaleOffset.value);
  m->SetVector(_SkyMap1_ST(), sky->skyMap1ScaleOffset.value);
  m->SetVector(_SkyMap2_ST(), sky->skyMap2ScaleOffset.value);
  m->SetVector(_SkyMap3_ST(), sky->skyMap3ScaleOffset.value);
  m->SetColor(_SkyMap1Tint(), sky->skyMap1Tint.value);
  m->SetColor(_SkyMap2Tint(), sky->skyMap2Tint.value);
  m->SetColor(_SkyMap3Tint(), sky->skyMap3Tint.value);
  // An empty fog band would divide by zero: a tiny negative span keeps the defaults' sign.
  float span = sky->skyFogBottom.value - sky->skyFogTop.value;
  if (span == 0.0f) span = -0.001f;
  const float k = 1.0f / span;
  // Packs a linear ramp as slope and offset: h * k - k * top is 0 at skyFogTop and 1 at
  // skyFogBottom. The defaults 0.6 and 0.4 give k = -5 and offset 3, so 0.6 maps to 0 and 0.4 to
  // 1.
  m->SetVector(_FogParam(), engine::Vector4{k, -k * sky->skyFogTop.value, 0, 0});
  // The material keeps its keywords between cameras, so the list is emptied first; otherwise an
  // earlier layer keyword would stay on beside the new one.
  m->setShaderKeywords({});
  // A layer count from data outside the four known ones is clamped into them.
  const int layers = std::clamp(static_cast<int>(sky->layerNum.value), 0, 3);
  m->EnableKeyword(LayerNumKeywords[static_cast<std::size_t>(layers)]);
  if (sky->followFOV.value) m->EnableKeyword("_FOLLOW_FOV");
  skyboxMat = m;
  return true;
}

void SkyBoxPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
  PassCommandBuffer cmd("SkyBoxPass");
  {
    engine::ProfilingScope scope(cmd.get(), m_ProfilingSampler);
    cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), engine::Matrix4x4::identity, skyboxMat.get(), 0, 0);
  }
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
}

}  // namespace Lumeth::Rendering
