#pragma once
// A feature of a renderer's settings: made once with the renderer (Create), asked every camera
// for its passes (AddRenderPasses), disposed with the renderer.
#include "engine/core/Object.h"
#include "engine/srp/RenderingData.h"

namespace engine {

class ScriptableRenderer;

class ScriptableRendererFeature : public Object {
 public:
  bool isActive = true;

  virtual void Create() = 0;
  virtual void AddRenderPasses(ScriptableRenderer& renderer, RenderingData& renderingData) = 0;
  virtual void Dispose() {}

 protected:
  ScriptableRendererFeature() = default;
};

}  // namespace engine
