#pragma once
// The renderer feature that adds the UI compositing pass to every camera at event 600, after
// post-processing, enqueued with force-draw so it survives the remove-all switch.
#include <memory>

#include "engine/srp/RenderObjects.h"
#include "pipeline/UIBlitPass.h"

class UIBlitObject final : public engine::RenderObjects {
 public:
  bool RTMode = true;  // nothing reads it
  std::unique_ptr<UIBlitPass> blitPass;

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;
  void BatchUI() {}

  static void RegisterType();
};
