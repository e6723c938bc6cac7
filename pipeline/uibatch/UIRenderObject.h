#pragma once
// The renderer feature of the UI batching path: one UIRenderPass, run after post-processing at
// the earliest, on the transparent queue, enqueued per camera without force-draw (so the
// renderer's remove-all switch drops it).
#include <memory>
#include <string>
#include <vector>

#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererFeature.h"
#include "pipeline/uibatch/UIRenderPass.h"

class UIRenderObject : public engine::ScriptableRendererFeature {
 public:
  // The stock render-objects settings.
  std::string passTag = "UIRenderObject";
  engine::RenderPassEvent Event = engine::RenderPassEvents::AfterRenderingPostProcessing;
  RenderQueueType renderQueueType = RenderQueueType::Transparent;
  int layerMask = -1;
  std::vector<std::string> passNames;

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
  // Nothing batches the UI here.
  void BatchUI() {}

  std::unique_ptr<UIRenderPass> renderPass;
};
