#pragma once
// The render pipeline stand-in. Once installed it renders every frame in the player's rendering
// phase: the begin-frame event with the frame's cameras, then for each enabled camera in depth
// order the begin-camera event, the volume stack, the passes its renderer's features enqueue,
// and the camera's own rendering (culling, opaque step, transparent step) with the passes run
// by event around the steps: up to 250 before the opaques, up to 450 before the transparents,
// the rest after them. Cleanup of the enqueued passes and the camera's temporary targets ends
// each camera.
#include <memory>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/RenderingData.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderer.h"

namespace engine {

// Registers the pipeline settings, renderer settings and volumes for bundles (idempotent).
void RegisterSrpTypes();

class RenderPipeline {
 public:
  static void Install(RenderPipelineAsset* asset);
  static void Uninstall();
  static RenderPipelineAsset* asset();
  // The renderer of the asset's first renderer settings (built on first use and again after the
  // settings were marked changed); null without one.
  static ScriptableRenderer* renderer();
  static void Render(const std::vector<Camera*>& cameras);
  // Renders one camera at once, enabled or not, with its begin-camera handlers, passes and
  // cleanup, as a camera frame of its own in the frame record. Called from inside another
  // camera's rendering (a begin-camera handler), that camera's state is put back afterwards,
  // also when the nested render throws.
  static void RenderSingleCamera(ScriptableRenderContext& context, Camera* camera);
  static void ResetForTests();
};

}  // namespace engine
