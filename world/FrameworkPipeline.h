#pragma once
// The render-pipeline settings the game ships with: one renderer whose features are the
// framework's passes (shared buffers replay), the bake-plane globals and the shadow-only pass.
// Later features join this renderer's list.
#include "engine/srp/RenderPipelineAsset.h"

namespace ZRender {

// Makes the settings and installs them as the pipeline every frame renders with; returns them.
engine::RenderPipelineAsset* InstallFrameworkPipeline();

}  // namespace ZRender
