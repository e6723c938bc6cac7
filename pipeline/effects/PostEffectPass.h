#pragma once
// The radial blur and then the screen ripple over the camera colour, just before the pipeline's
// own post-processing. The blur (and a ripple drawn with alpha below 1) run as camera-colour
// blits; a fully opaque ripple is one full-screen draw into the current colour target.
#include "engine/srp/ProfilingSampler.h"
#include "engine/srp/RenderTargetHandle.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "pipeline/effects/RippleUnit.h"

namespace Lumeth::Rendering {

class PostEffectPass final : public engine::ScriptableRenderPass {
 public:
  // The one ripple slot: the latest registration wins; unregistering empties it.
  static RippleUnit* m_Unit;
  static void RegisterUnit(RippleUnit* unit) { m_Unit = unit; }
  static void UnregisterUnit() { m_Unit = nullptr; }
  static int _Amount();

  PostEffectPass();
  // True when the blur is active or the ripple volume is on (each with its material).
  bool Setup();
  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void Dispose() {}

  int mainTexID;
  engine::ProfilingSampler m_ProfilingSampler{"PostEffectPass"};
  bool b_HasPostEffect = false;
  engine::RenderTextureDescriptor mainTexDesc;
  engine::RenderTargetHandle mainTexHandle;
};

}  // namespace Lumeth::Rendering
