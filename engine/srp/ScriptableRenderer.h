#pragma once
// A renderer built from its settings asset: it holds the features (created once) and the passes
// enqueued for the camera being rendered.
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/RenderTargetIdentifier.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace engine {

class ScriptableRendererData;

class ScriptableRenderer {
 public:
  // While on, passes enqueued without force-draw are dropped. Nothing turns it on.
  static inline bool removeAllPasses = false;

  explicit ScriptableRenderer(ScriptableRendererData* data);
  virtual ~ScriptableRenderer();
  ScriptableRenderer(const ScriptableRenderer&) = delete;
  ScriptableRenderer& operator=(const ScriptableRenderer&) = delete;

  void EnqueuePass(ScriptableRenderPass* pass, bool forceDraw = false);

  const std::vector<Handle<ScriptableRendererFeature>>& features() const { return features_; }
  // The passes enqueued for the current camera, in enqueue order.
  const std::vector<ScriptableRenderPass*>& activePasses() const { return active_; }

  // Per camera: drops the previous camera's passes and asks every active feature for its own.
  void SetupPasses(RenderingData& renderingData);
  // The enqueued passes in event order (stable).
  std::vector<ScriptableRenderPass*> SortedPasses() const;

  // The camera's two colour buffers ("_CameraColorAttachmentA" and "B", the camera target's
  // size): passes read the current one and a camera-colour blit draws into the other, then
  // swaps them. Every camera starts on A.
  RenderTargetIdentifier cameraColorTarget();
  RenderTargetIdentifier GetCameraColorFrontBuffer(CommandBuffer& cmd);
  // Makes the other buffer current and binds it on `cmd`.
  void SwapColorBuffer(CommandBuffer& cmd);
  const RenderTextureDescriptor& cameraColorTargetDescriptor() const { return colorDescriptor_; }

 private:
  std::vector<Handle<ScriptableRendererFeature>> features_;
  std::vector<ScriptableRenderPass*> active_;
  RenderTexture* ColorBuffer(int index);
  RenderTextureDescriptor colorDescriptor_;
  Handle<RenderTexture> colorBuffers_[2];
  int colorIndex_ = 0;
};

}  // namespace engine
