#pragma once
// The render loop's shared state that every drawing test installs (a pipeline, its begin-camera
// handlers, pooled command buffers, cameras) and must leave to none of the next tests.
#include "engine/graphics/Camera.h"
#include "engine/srp/CommandBufferPool.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineManager.h"

namespace morvane::test {

inline void ResetRenderLoopState() {
  engine::RenderPipeline::ResetForTests();
  engine::RenderPipelineManager::ResetForTests();
  engine::CommandBufferPool::ResetForTests();
  engine::Camera::ResetForTests();
}

}  // namespace morvane::test
