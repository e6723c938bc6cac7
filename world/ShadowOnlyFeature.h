/*
 * Splits the work between a feature that owns the pass and hands it to a renderer, and the pass
 * itself, which holds the filter, state and target for the draw. Create must run before
 * AddRenderPasses has anything to enqueue. The renderer data class stands apart from both and only
 * stores settings, marking itself dirty when a setter is used.
 */
#pragma once
// Draws the opaque objects of chosen layers with the bake-plane shadow material into a depth
// target before the opaques; and the renderer-settings asset of that use, which builds no
// renderer.
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererData.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace ZRender {

// Its settings are fixed in the constructor and read again on every Execute, so changing a public
// field affects the following draws.
class ShadowOnlyPass final : public engine::ScriptableRenderPass {
 public:
  ShadowOnlyPass(std::vector<std::string> shaderTags, bool opaque, engine::RenderPassEvent event,
                 engine::RenderQueueRange queueRange, int layerMask);

  engine::FilteringSettings m_FilteringSettings;
  engine::RenderStateBlock m_RenderStateBlock;
  std::vector<std::string> m_ShaderTagIdList;
  // The shader tags Execute draws with, filled by the constructor.
  std::vector<std::string> tagIdList;
  engine::Handle<engine::Material> material;
  // Selects the sort order: the camera's default opaque flags when true, the common transparent
  // order when false.
  bool m_IsOpaque = true;
  static int s_DrawObjectPassDataPropID();
  engine::RenderTargetHandle m_CameraDepthAttachment;

  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};

class ShadowOnlyFeature final : public engine::ScriptableRendererFeature {
 public:
  // -1 has every bit set and so selects all layers.
  int opaqueLayerMask = -1;
  // Owned here while the renderer receives a raw pointer, so the feature must outlive the
  // renderer's use of the pass.
  std::unique_ptr<ShadowOnlyPass> onlyPass;

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
    // Before Create has run there is no pass, and nothing is enqueued.
    if (onlyPass) renderer.EnqueuePass(onlyPass.get());
  }
};

class ShadowOnlyRendererData final : public engine::ScriptableRendererData {
 public:
  int opaqueLayerMask() const { return m_OpaqueLayerMask; }
  void setOpaqueLayerMask(int v) {
    // Each setter marks the asset dirty even when the value is unchanged. The fields are public
    // too, and writing them directly skips this mark.
    SetDirty();
    m_OpaqueLayerMask = v;
  }
  int transparentLayerMask() const { return m_TransparentLayerMask; }
  void setTransparentLayerMask(int v) {
    SetDirty();
    m_TransparentLayerMask = v;
  }
  bool shadowTransparentReceive() const { return m_ShadowTransparentReceive; }
  void setShadowTransparentReceive(bool v) {
    SetDirty();
    m_ShadowTransparentReceive = v;
  }
  bool accurateGbufferNormals() const { return m_AccurateGbufferNormals; }
  void setAccurateGbufferNormals(bool v) {
    SetDirty();
    m_AccurateGbufferNormals = v;
  }
  // Builds no renderer.
  std::unique_ptr<engine::ScriptableRenderer> Create() override { return nullptr; }

  // Both masks start with all layers selected.
  int m_OpaqueLayerMask = -1;
  int m_TransparentLayerMask = -1;
  bool m_ShadowTransparentReceive = true;
  bool m_AccurateGbufferNormals = false;
};

}  // namespace ZRender
