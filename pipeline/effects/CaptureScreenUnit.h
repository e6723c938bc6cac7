#pragma once
// A user of the one-time screen capture: handed the capture pass's command buffer, the camera
// colour target and the camera target's descriptor, it records what it needs of the image.
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/RenderTargetIdentifier.h"
#include "engine/graphics/RenderTextureDescriptor.h"

namespace Lumeth::Rendering {

class CaptureScreenUnit {
 public:
  virtual ~CaptureScreenUnit() = default;
  virtual void OnCapture(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& colorTarget,
                         const engine::RenderTextureDescriptor& descriptor) = 0;
};

}  // namespace Lumeth::Rendering
