/*
 * Fills the settings of the UI feature and builds its pass from them. The constructor sets
 * defaults and Create makes the pass; until Create has run, AddRenderPasses enqueues nothing.
 */
#include "pipeline/uibatch/UIRenderObject.h"

UIRenderObject::UIRenderObject() {
  settings.passTag = "UIRenderObject";
  settings.Event = engine::RenderPassEvents::AfterRenderingPostProcessing;
  settings.filterSettings.renderQueueType = engine::RenderQueueType::Transparent;
  settings.filterSettings.layerMask = -1;
}

void UIRenderObject::Create() {
  // The settings can change between construction and Create, so an event that is too early is
  // raised again here, while a later one is kept.
  if (settings.Event < engine::RenderPassEvents::AfterRenderingPostProcessing)
    settings.Event = engine::RenderPassEvents::AfterRenderingPostProcessing;
  settings.filterSettings.renderQueueType = engine::RenderQueueType::Transparent;
  renderPass = std::make_unique<UIRenderPass>(settings.passTag, settings.Event, settings.filterSettings.passNames,
                                              engine::RenderQueueType::Transparent, settings.filterSettings.layerMask,
                                              settings.cameraSettings);
}

void UIRenderObject::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
  if (renderPass) renderer.EnqueuePass(renderPass.get(), false);
}
