#pragma once
// The state the pipeline tests share: every one of them installs a render pipeline, cameras,
// volumes and the UI stage, and must leave none of it to the next test.
#include "engine/core/Screen.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Shader.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"
#include "engine/srp/Volume.h"
#include "engine/ui/Root.h"
#include "pipeline/UIBlitPass.h"
#include "tests/support/RenderLoopState.h"

namespace morvane::test {

inline void ResetPipelineState() {
  UIBlitPass::ResetForTests();
  engine::ui::StageCamera::Reset();
  engine::ui::Stage::Reset();
  engine::Screen::Reset();
  ResetRenderLoopState();
  engine::Volume::ResetForTests();
  engine::VolumeManager::ResetForTests();
  engine::Shader::ResetGlobalsForTests();
  engine::ScriptableRenderer::removeAllPasses = false;
}

}  // namespace morvane::test
