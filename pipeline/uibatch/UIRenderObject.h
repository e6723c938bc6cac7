#pragma once
// The renderer feature of the UI batching path: one UIRenderPass, run after post-processing at
// the earliest, on the transparent queue, enqueued per camera without force-draw (so the
// renderer's remove-all switch drops it).
#include <memory>

#include "engine/srp/RenderObjects.h"
#include "engine/srp/ScriptableRenderer.h"
#include "pipeline/uibatch/UIRenderPass.h"

class UIRenderObject : public engine::RenderObjects {
 public:
  UIRenderObject();

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
  // Nothing batches the UI here.
  void BatchUI() {}

  std::unique_ptr<UIRenderPass> renderPass;
};
