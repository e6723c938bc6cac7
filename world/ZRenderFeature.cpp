/*
 * Plays the shared command buffers of DrawBuffer into a camera's frame, one buffer for each pass.
 * Create fixes the point in the frame at which each pass runs, and AddRenderPasses queues the
 * passes. The buffers have to be filled before their pass executes, because the last pass empties
 * them at cleanup.
 */
#include "world/ZRenderFeature.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/Application.h"
#include "world/DrawBuffer.h"

namespace ZRender {

void PrezPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
  context.ExecuteCommandBuffer(DrawBuffer::PreZ());
}

void AfterOpaquesPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
  context.ExecuteCommandBuffer(DrawBuffer::AftOpaque());
}

void AlphaTestPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
  context.ExecuteCommandBuffer(DrawBuffer::AlphaTest());
}

void TransPass::Execute(engine::ScriptableRenderContext& context, engine::RenderingData&) {
  context.ExecuteCommandBuffer(DrawBuffer::Trans());
}

// Empties all the shared buffers, not just this pass's own, so what the next camera is to show
// must be recorded anew.
void TransPass::FrameCleanup(engine::CommandBuffer&) { DrawBuffer::Clear(); }

void ZRenderFeature::Create() {
  rprezPass.renderPassEvent = engine::RenderPassEvents::BeforeRenderingOpaques;
  afterPass.renderPassEvent = engine::RenderPassEvents::AfterRenderingOpaques;
  testPass.renderPassEvent = engine::RenderPassEvents::AfterRenderingOpaques + 1;
  transPass.renderPassEvent = engine::RenderPassEvents::BeforeRenderingTransparents;
}

void ZRenderFeature::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
  // The switch counts only in play mode; outside it the passes are queued even while drawing is
  // disabled.
  if (engine::Application::IsPlaying() && !DrawBuffer::enabled) return;
  renderer.EnqueuePass(&rprezPass);
  renderer.EnqueuePass(&afterPass);
  renderer.EnqueuePass(&testPass);
  renderer.EnqueuePass(&transPass);
}

engine::Light* ZRenderFeature::GetMainLightIndex(const std::vector<engine::VisibleLight>& visibleLights) {
  engine::Light* best = nullptr;
  float brightest = 0.0f;
  for (const auto& v : visibleLights) {
    engine::Light* l = v.light.get();
    if (!l || l->type != engine::LightType::Directional) continue;
    // Strictly greater: of intensities 1, 2 and 2 the first 2 is kept, and a light at 0 is never
    // picked.
    if (l->intensity > brightest) {
      brightest = l->intensity;
      best = l;
    }
  }
  return best;
}

}  // namespace ZRender
