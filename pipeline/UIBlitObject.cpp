/*
 * Owns the UI compositing pass, builds it on demand and hands it to the renderer for each camera.
 */
#include "pipeline/UIBlitObject.h"

#include "engine/content/RegistryTypes.h"

void UIBlitObject::Create() {
  // Event and queue type are overwritten before the pass is built, so values set for them
  // elsewhere have no effect; pass names, layer mask and camera settings are used as configured.
  settings.Event = engine::RenderPassEvents::AfterRenderingPostProcessing;
  settings.filterSettings.renderQueueType = engine::RenderQueueType::Transparent;
  blitPass = std::make_unique<UIBlitPass>(settings.passTag, settings.Event, settings.filterSettings.passNames,
                                          engine::RenderQueueType::Transparent, settings.filterSettings.layerMask,
                                          settings.cameraSettings);
  UIBlitPass::InstallStageHook();
}

void UIBlitObject::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
  // Guarantees a pass exists before its raw pointer is enqueued; the feature keeps ownership.
  if (!blitPass) Create();
  blitPass->renderPassEvent = engine::RenderPassEvents::AfterRenderingPostProcessing;
  renderer.EnqueuePass(blitPass.get(), true);
}

void UIBlitObject::RegisterType() {
  if (engine::TypeRegistry::Find("UIBlitObject")) return;
  engine::TypeBuilder<UIBlitObject, engine::ScriptableRendererFeature>("UIBlitObject", "ScriptableRendererFeature")
      .Field("RTMode", &UIBlitObject::RTMode);
  engine::content::RegisterRegistryAsset<UIBlitObject>("UIBlitObject");
}
