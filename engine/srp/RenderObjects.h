#pragma once
// The pipeline's configurable render-objects feature and its pass: settings hold a pass tag (the
// profiling name), an event, filter settings (queue type, layer mask, pass names) and camera
// settings; the pass draws the matching renderers at its event.
#include <string>
#include <vector>

#include "engine/math/Vector4.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace engine {

enum class RenderQueueType { Opaque = 0, Transparent = 1 };

struct CustomCameraSettings {
  bool overrideCamera = false;
  bool restoreCamera = true;
  Vector4 offset;
  float cameraFieldOfView = 60.0f;
};

struct RenderObjectsSettings {
  std::string passTag = "RenderObjectsFeature";
  RenderPassEvent Event = RenderPassEvents::AfterRenderingOpaques;
  struct FilterSettings {
    RenderQueueType renderQueueType = RenderQueueType::Opaque;
    int layerMask = 0;
    std::vector<std::string> passNames;
  } filterSettings;
  CustomCameraSettings cameraSettings;
};

class RenderObjectsPass : public ScriptableRenderPass {
 public:
  // With no pass names, the pipeline's default tags (its unlit tag and its two forward tags).
  RenderObjectsPass(std::string profilerTag, RenderPassEvent event, const std::vector<std::string>& passNames,
                    RenderQueueType queueType, int layerMask, const CustomCameraSettings& cameraSettings);

  void Execute(ScriptableRenderContext& context, RenderingData& renderingData) override;

  static std::vector<std::string> DefaultShaderTags();

 protected:
  std::vector<std::string> shaderTags_;
  RenderQueueType queueType_;
  FilteringSettings filtering_;
  CustomCameraSettings cameraSettings_;
};

class RenderObjects : public ScriptableRendererFeature {
 public:
  RenderObjectsSettings settings;
};

}  // namespace engine
