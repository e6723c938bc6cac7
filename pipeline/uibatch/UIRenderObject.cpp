#include "pipeline/uibatch/UIRenderObject.h"

void UIRenderObject::Create() {
  if (Event < engine::RenderPassEvents::AfterRenderingPostProcessing)
    Event = engine::RenderPassEvents::AfterRenderingPostProcessing;
  renderQueueType = RenderQueueType::Transparent;
  renderPass = std::make_unique<UIRenderPass>(passTag, Event, passNames, renderQueueType, layerMask);
}

void UIRenderObject::AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) {
  if (renderPass) renderer.EnqueuePass(renderPass.get(), false);
}
