/*
 * Collects the passes of one camera and manages the two colour buffers they blit between. The
 * constructor creates the features once; SetupPasses then resets the pass list and buffer index
 * for a camera and lets active features call back into EnqueuePass. SortedPasses returns an
 * ordered copy, leaving the enqueue order intact. Colour buffers are made on first use, from the
 * descriptor SetupPasses stored, so that call has to come first.
 */
#include "engine/srp/ScriptableRenderer.h"

#include <algorithm>

#include "engine/graphics/CommandBuffer.h"
#include "engine/srp/ScriptableRendererData.h"

namespace engine {

ScriptableRenderer::ScriptableRenderer(ScriptableRendererData* data) {
  if (!data) return;
  for (const auto& f : data->rendererFeatures) {
    if (ScriptableRendererFeature* feature = f.get()) {
      feature->Create();
      features_.emplace_back(feature);
    }
  }
}

ScriptableRenderer::~ScriptableRenderer() {
  for (const auto& f : features_) {
    // A feature destroyed before the renderer yields null from its handle and is skipped.
    if (ScriptableRendererFeature* feature = f.get()) feature->Dispose();
  }
}

void ScriptableRenderer::EnqueuePass(ScriptableRenderPass* pass, bool forceDraw) {
  if (!pass) return;
  if (removeAllPasses && !forceDraw) return;
  active_.push_back(pass);
}

void ScriptableRenderer::SetupPasses(RenderingData& renderingData) {
  active_.clear();
  colorIndex_ = 0;
  colorDescriptor_ = renderingData.cameraData.cameraTargetDescriptor;
  for (const auto& f : features_) {
    ScriptableRendererFeature* feature = f.get();
    if (feature && feature->isActive) feature->AddRenderPasses(*this, renderingData);
  }
}

std::vector<ScriptableRenderPass*> ScriptableRenderer::SortedPasses() const {
  auto sorted = active_;
  // Stable, so passes sharing an event run in the order they were enqueued.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ScriptableRenderPass* a, const ScriptableRenderPass* b) {
    return a->renderPassEvent < b->renderPassEvent;
  });
  return sorted;
}

RenderTexture* ScriptableRenderer::ColorBuffer(int index) {
  Handle<RenderTexture>& slot = colorBuffers_[index];
  RenderTexture* t = slot.get();
  // Buffers outlive a camera and are replaced when the wanted size changes, for example from
  // 1920x1080 to 960x540.
  if (!t || t->width() != colorDescriptor_.width || t->height() != colorDescriptor_.height) {
    if (t) Object::Destroy(t);
    RenderTextureDescriptor d = colorDescriptor_;
    // These buffers hold colour only, so the camera's depth bits are dropped from the copied
    // descriptor.
    d.depthBufferBits = 0;
    t = Object::New<RenderTexture>(d);
    t->setName(index == 0 ? "_CameraColorAttachmentA" : "_CameraColorAttachmentB");
    t->Create();
    slot = t;
  }
  return t;
}

RenderTargetIdentifier ScriptableRenderer::cameraColorTarget() { return RenderTargetIdentifier(ColorBuffer(colorIndex_)); }

RenderTargetIdentifier ScriptableRenderer::GetCameraColorFrontBuffer(CommandBuffer&) {
  return RenderTargetIdentifier(ColorBuffer(1 - colorIndex_));
}

void ScriptableRenderer::SwapColorBuffer(CommandBuffer& cmd) {
  // Flips 0 to 1 and 1 to 0. It has to precede the bind, since cameraColorTarget reads the index;
  // Load then keeps what the blit has just drawn.
  colorIndex_ = 1 - colorIndex_;
  cmd.SetRenderTarget(cameraColorTarget().Name(), RenderBufferLoadAction::Load, RenderBufferStoreAction::Store,
                      RenderBufferLoadAction::Load, RenderBufferStoreAction::Store);
}

std::unique_ptr<ScriptableRenderer> ScriptableRendererData::Create() {
  return std::make_unique<ScriptableRenderer>(this);
}

}  // namespace engine
