#pragma once
// The pipeline's events and the asset it renders with. Begin-frame gets the context and the
// cameras of the frame (enabled, in depth order); begin-camera gets the context and the camera
// about to render.
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/srp/PipelineEvent.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/ScriptableRenderContext.h"

namespace engine {

class RenderPipelineManager {
 public:
  static PipelineEvent<ScriptableRenderContext&, const std::vector<Camera*>&>& beginFrameRendering();
  static PipelineEvent<ScriptableRenderContext&, Camera*>& beginCameraRendering();
  static PipelineEvent<ScriptableRenderContext&, Camera*>& endCameraRendering();

  // Tests: no handlers.
  static void ResetForTests();
};

}  // namespace engine
