/*
 * Draws the radial blur and then the ripple over the camera colour. Setup decides whether there is
 * work and prepares the blur material, Configure and Execute follow that decision through
 * b_HasPostEffect, and Execute looks the volumes up again from the current stack. The ripple needs
 * both its volume and a unit registered in m_Unit, since the unit supplies the alpha that picks
 * the way it is drawn.
 */
#include "pipeline/effects/PostEffectPass.h"

#include "engine/graphics/Shader.h"
#include "engine/srp/RenderingUtils.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/Volume.h"
#include "pipeline/effects/PassCommandBuffer.h"
#include "pipeline/effects/RadialBlurVolume.h"

namespace Lumeth::Rendering {

// Not owned: the registered unit must unregister before it is destroyed, as Ripple does in
// OnDisable.
RippleUnit* PostEffectPass::m_Unit = nullptr;

int PostEffectPass::_Amount() {
  static const int id = engine::Shader::PropertyToID("_Amount");
  return id;
}

namespace {

// An effect without its material is off: there is nothing to draw with.
RadialBlurVolume* ActiveBlur() {
  // A missing stack or component counts as the effect being off, so callers need a single null
  // test.
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  RadialBlurVolume* blur = stack ? stack->GetComponent<RadialBlurVolume>() : nullptr;
  return blur && blur->IsActive() && blur->material.value ? blur : nullptr;
}

RippleVolume* ActiveRipple() {
  engine::VolumeStack* stack = engine::VolumeManager::stack;
  RippleVolume* ripple = stack ? stack->GetComponent<RippleVolume>() : nullptr;
  return ripple && ripple->globalParamsEnabled.value && ripple->material.value ? ripple : nullptr;
}

}  // namespace

PostEffectPass::PostEffectPass() : mainTexID(engine::Shader::PropertyToID("_MainTex")) {
  renderPassEvent = engine::RenderPassEvents::BeforeRenderingPostProcessing;
  profilingName = "PostEffectPass";
}

bool PostEffectPass::Setup() {
  // Cleared first so that a frame without effects does not inherit the previous answer.
  b_HasPostEffect = false;
  if (RadialBlurVolume* blur = ActiveBlur()) {
    b_HasPostEffect = true;
    // Scales the 0 to 1 setting down for the shader: an amount of 0.5 is written as 0.01.
    blur->material.value->SetFloat(_Amount(), blur->amount.value * 0.02f);
  }
  if (ActiveRipple()) b_HasPostEffect = true;
  return b_HasPostEffect;
}

void PostEffectPass::Configure(engine::CommandBuffer&, const engine::RenderTextureDescriptor&) {
  if (b_HasPostEffect) mainTexHandle.Init(engine::Shader::IDToName(mainTexID));
}

void PostEffectPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) {
  if (!b_HasPostEffect) return;
  engine::ScriptableRenderer* renderer = renderingData.cameraData.renderer;
  if (!renderer) return;
  const std::string mainTex = engine::Shader::IDToName(mainTexID);
  // Taken after the early returns, so a skipped pass borrows no buffer from the pool.
  PassCommandBuffer cmd("PostEffectPass");
  {
    // The inner block ends the profiling scope before the buffer is executed.
    engine::ProfilingScope scope(cmd.get(), m_ProfilingSampler);
    if (RadialBlurVolume* blur = ActiveBlur()) {
      cmd->SetGlobalTexture(mainTex, renderer->cameraColorTarget());
      Blit(*cmd, renderingData, blur->material.value.get(), 0);
    }
    RippleVolume* ripple = ActiveRipple();
    // Setup does not check the unit, so the pass can run with the ripple volume on and still draw
    // no ripple.
    if (ripple && m_Unit) {
      engine::Material* m = ripple->material.value.get();
      if (m_Unit->GetAlpha() < 1.0f) {
        // The colour target is asked for again so that the ripple reads the image as it stands
        // after the blur.
        cmd->SetGlobalTexture(mainTex, renderer->cameraColorTarget());
        Blit(*cmd, renderingData, m, 0);
      } else {
        // At alpha 1 or above the camera image is not bound as the source.
        cmd->DrawMesh(engine::RenderingUtils::fullscreenMesh(), engine::Matrix4x4::identity, m, 0, 0);
      }
    }
  }
  context.ExecuteCommandBuffer(*cmd);
  cmd->Clear();
}

}  // namespace Lumeth::Rendering
