#pragma once
// The pipeline's handle on the camera being rendered: command buffers and culled-renderer draws
// given to it reach that camera at once, recorded with the pass event (or pipeline step) that
// made them and the target they went to. Temporary targets live until the camera's frame ends.
#include <map>
#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderingStep.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/RenderTargetHandle.h"
#include "engine/srp/RenderingData.h"

namespace engine {

class Renderer;
class Shader;

// The renderers a cull found visible.
struct CullingResults {
  Handle<Camera> camera;
  std::vector<Renderer*> visibleRenderers;
};

class ScriptableRenderContext {
 public:
  Camera* camera() const { return camera_; }
  // How draws made now are noted in the frame record.
  const DrawContext& drawContext() const { return draw_; }

  // Runs the buffer for the current camera: its draws are recorded now; its temporary targets
  // are taken or released.
  void ExecuteCommandBuffer(const CommandBuffer& buffer);
  // Draws the camera's culled renderers: those on layers of the filter, whose material's queue
  // lies in its range and whose shader has a pass tagged (LightMode) with one of the names, in
  // the order the sort flags ask; with an override material, its pass instead.
  void DrawRenderers(const DrawingSettings& drawing, const FilteringSettings& filtering,
                     const RenderStateBlock* stateBlock = nullptr);
  // The same, over the renderers of another cull.
  void DrawRenderers(const CullingResults& cullingResults, const DrawingSettings& drawing,
                     const FilteringSettings& filtering, const RenderStateBlock* stateBlock = nullptr);
  // Culls the scene with the parameters' planes, layer mask and layer cull distances.
  CullingResults Cull(const Camera::CullingParameters& parameters);
  void Submit() {}

  struct TemporaryTarget {
    RenderTextureDescriptor descriptor;
    FilterMode filter = FilterMode::Point;
  };
  const std::map<std::string, TemporaryTarget>& temporaries() const { return temporaries_; }

  // The LightMode of a shader pass: its tag, or the pipeline's unlit default when untagged.
  static std::string LightModeOf(const Shader& shader, int pass);

  // Driven by the pipeline.
  void BeginCamera(Camera* camera, std::vector<Renderer*> visible);
  void EndCamera();
  void SetPassSource(int event, std::string target);
  void SetStepSource(int queueStep);
  void SetImmediateSource();

  // What a camera rendered inside another camera's rendering replaces: the enclosing camera's
  // state, kept and put back around the nested render.
  struct CameraState {
    Camera* camera = nullptr;
    std::vector<Renderer*> visible;
    DrawContext draw;
    std::map<std::string, TemporaryTarget> temporaries;
  };
  CameraState SaveCamera() const { return {camera_, visible_, draw_, temporaries_}; }
  void RestoreCamera(CameraState state) {
    camera_ = state.camera;
    visible_ = std::move(state.visible);
    draw_ = std::move(state.draw);
    temporaries_ = std::move(state.temporaries);
  }

 private:
  Camera* camera_ = nullptr;
  std::vector<Renderer*> visible_;
  DrawContext draw_;
  std::map<std::string, TemporaryTarget> temporaries_;
};

}  // namespace engine
