#pragma once
// One pass of a camera's frame. A feature enqueues it per camera; the pipeline configures every
// enqueued pass, runs them in event order around its own opaque and transparent steps, and
// cleans them up when the camera is done.
#include <string>

#include "engine/math/Color.h"
#include "engine/srp/RenderPassEvent.h"
#include "engine/srp/RenderTargetHandle.h"
#include "engine/srp/RenderingData.h"

namespace engine {

class CommandBuffer;
class Material;
class ScriptableRenderContext;

enum class ScriptableRenderPassInput { None = 0, Depth = 1, Normal = 2, Color = 4, Motion = 8 };
// What a pass clears of its own target before it runs.
enum class ClearFlag { None = 0, Color = 1, Depth = 2, Stencil = 4, DepthStencil = 6, All = 7 };

class ScriptableRenderPass {
 public:
  virtual ~ScriptableRenderPass() = default;

  RenderPassEvent renderPassEvent = RenderPassEvents::AfterRenderingOpaques;

  // Per camera, before any pass runs: set up targets (temporary targets go on `cmd`).
  virtual void Configure(CommandBuffer& cmd, const RenderTextureDescriptor& cameraTextureDescriptor) {}
  virtual void Execute(ScriptableRenderContext& context, RenderingData& renderingData) = 0;
  // Per camera, after the camera's frame.
  virtual void FrameCleanup(CommandBuffer& cmd) {}

  // Draws of this pass go to these targets instead of the camera's.
  void ConfigureTarget(const RenderTargetHandle& color, const RenderTargetHandle& depth) {
    colorAttachment_ = color;
    depthAttachment_ = depth;
    overrideCameraTarget_ = true;
  }
  const RenderTargetHandle& colorAttachment() const { return colorAttachment_; }
  const RenderTargetHandle& depthAttachment() const { return depthAttachment_; }
  bool overrideCameraTarget() const { return overrideCameraTarget_; }
  void setOverrideCameraTarget(bool on) { overrideCameraTarget_ = on; }
  // The target a draw of this pass lands in: the colour attachment, else the depth attachment;
  // empty for the camera's target.
  std::string TargetName() const {
    if (!overrideCameraTarget_) return {};
    return colorAttachment_.IsCameraTarget() ? depthAttachment_.name : colorAttachment_.name;
  }

  std::string profilingName;
  // How the frame record names the pass: its profiling name, else its class name.
  std::string PassName() const;

  // The camera textures the pass reads, which the pipeline makes for it (bits of
  // ScriptableRenderPassInput).
  void ConfigureInput(ScriptableRenderPassInput passInput) { input_ = passInput; }
  ScriptableRenderPassInput input() const { return input_; }
  // The camera-colour blit: draws the camera colour through the material's pass into the
  // renderer's other colour buffer and makes that the camera colour.
  void Blit(CommandBuffer& cmd, RenderingData& renderingData, Material* material, int passIndex = 0);

  // A pass drawing into its own target has the pipeline clear these parts of it, just before
  // the pass runs, to the colour given.
  void ConfigureClear(ClearFlag clearFlag, const Color& clearColor) {
    clearFlag_ = clearFlag;
    clearColor_ = clearColor;
  }
  ClearFlag clearFlag() const { return clearFlag_; }
  const Color& clearColor() const { return clearColor_; }

 private:
  ClearFlag clearFlag_ = ClearFlag::None;
  Color clearColor_{0, 0, 0, 0};
  RenderTargetHandle colorAttachment_;
  RenderTargetHandle depthAttachment_;
  bool overrideCameraTarget_ = false;
  ScriptableRenderPassInput input_ = ScriptableRenderPassInput::None;
};

}  // namespace engine
