#pragma once
// The pipeline's handle on the camera being rendered: commands and culled-renderer draws given
// to it reach that camera at once, recorded with the pass (or pipeline step) that made them and
// the target they went to. Temporary targets live until the camera's frame ends.
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/srp/RenderTargetHandle.h"
#include "engine/srp/RenderingData.h"

namespace engine {

class ScriptableRenderContext {
 public:
  // Where the draws made now come from: a pass event number, or the pipeline's own step.
  static constexpr int PipelineStep = -1;

  Camera* camera() const { return camera_; }
  int currentEvent() const { return event_; }
  const std::string& currentTarget() const { return target_; }

  // Temporary targets by name, for the current camera.
  struct TemporaryTarget {
    RenderTextureDescriptor descriptor;
    FilterMode filter = FilterMode::Point;
  };
  void GetTemporaryRT(const std::string& name, const RenderTextureDescriptor& descriptor, FilterMode filter);
  void ReleaseTemporaryRT(const std::string& name) { temporaries_.erase(name); }
  const std::map<std::string, TemporaryTarget>& temporaries() const { return temporaries_; }

  // Driven by the pipeline.
  void BeginCamera(Camera* camera);
  void EndCamera();
  void SetSource(int event, std::string target) {
    event_ = event;
    target_ = std::move(target);
  }

 private:
  Camera* camera_ = nullptr;
  int event_ = PipelineStep;
  std::string target_;
  std::map<std::string, TemporaryTarget> temporaries_;
};

}  // namespace engine
