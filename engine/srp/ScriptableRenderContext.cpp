#include "engine/srp/ScriptableRenderContext.h"

namespace engine {

void ScriptableRenderContext::GetTemporaryRT(const std::string& name, const RenderTextureDescriptor& descriptor,
                                             FilterMode filter) {
  temporaries_[name] = TemporaryTarget{descriptor, filter};
}

void ScriptableRenderContext::BeginCamera(Camera* camera) {
  camera_ = camera;
  event_ = PipelineStep;
  target_.clear();
}

void ScriptableRenderContext::EndCamera() {
  temporaries_.clear();
  camera_ = nullptr;
  event_ = PipelineStep;
  target_.clear();
}

}  // namespace engine
