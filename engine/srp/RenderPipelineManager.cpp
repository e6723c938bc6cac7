/*
 * Holds the three pipeline events as function-local statics, each built on first call and shared
 * by subscribers and by the code that raises it. A handler therefore stays subscribed until its
 * owner removes it or the event is cleared.
 */
#include "engine/srp/RenderPipelineManager.h"

namespace engine {

PipelineEvent<ScriptableRenderContext&, const std::vector<Camera*>&>& RenderPipelineManager::beginFrameRendering() {
  static PipelineEvent<ScriptableRenderContext&, const std::vector<Camera*>&> e("beginFrameRendering");
  return e;
}

PipelineEvent<ScriptableRenderContext&, Camera*>& RenderPipelineManager::beginCameraRendering() {
  static PipelineEvent<ScriptableRenderContext&, Camera*> e("beginCameraRendering");
  return e;
}

PipelineEvent<ScriptableRenderContext&, Camera*>& RenderPipelineManager::endCameraRendering() {
  static PipelineEvent<ScriptableRenderContext&, Camera*> e("endCameraRendering");
  return e;
}

void RenderPipelineManager::ResetForTests() {
  beginFrameRendering().Clear();
  beginCameraRendering().Clear();
  endCameraRendering().Clear();
}

}  // namespace engine
