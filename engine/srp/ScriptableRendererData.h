#pragma once
// A renderer's settings asset: its features, a dirty mark the pipeline reads to rebuild the
// renderer, and the step that builds the renderer (none for a settings-only asset).
#include <memory>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace engine {

class ScriptableRenderer;

class ScriptableRendererData : public DataAsset {
 public:
  std::vector<Handle<ScriptableRendererFeature>> rendererFeatures;

  // Marks the asset changed.
  void SetDirty() {
    isInvalidated = true;
    ++dirtyCount;
  }
  bool isInvalidated = false;
  int dirtyCount = 0;

  virtual std::unique_ptr<ScriptableRenderer> Create();
  virtual void OnEnable() { SetDirty(); }
};

}  // namespace engine
