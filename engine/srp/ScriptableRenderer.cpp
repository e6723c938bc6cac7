#include "engine/srp/ScriptableRenderer.h"

#include <algorithm>

#include "engine/srp/ScriptableRendererData.h"

namespace engine {

ScriptableRenderer::ScriptableRenderer(ScriptableRendererData* data) {
  if (!data) return;
  for (const auto& f : data->rendererFeatures) {
    if (ScriptableRendererFeature* feature = f.get()) {
      feature->Create();
      features_.emplace_back(feature);
    }
  }
}

ScriptableRenderer::~ScriptableRenderer() {
  for (const auto& f : features_) {
    if (ScriptableRendererFeature* feature = f.get()) feature->Dispose();
  }
}

void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass, bool forceDraw) {
  if (!pass) return;
  if (removeAllPasses && !forceDraw) return;
  active_.push_back(pass);
}

void ScriptableRenderer::SetupPasses(RenderingData& renderingData) {
  active_.clear();
  for (const auto& f : features_) {
    ScriptableRendererFeature* feature = f.get();
    if (feature && feature->isActive) feature->AddRenderPasses(*this, renderingData);
  }
}

std::vector<ScriptableRenderPass*> ScriptableRenderer::SortedPasses() const {
  auto sorted = active_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const ScriptableRenderPass* a, const ScriptableRenderPass* b) {
    return a->renderPassEvent < b->renderPassEvent;
  });
  return sorted;
}

std::unique_ptr<ScriptableRenderer> ScriptableRendererData::Create() {
  return std::make_unique<ScriptableRenderer>(this);
}

}  // namespace engine
