/*
 * Feeds the renderer one pass that the feature owns as a member.
 */
#pragma once
// Publishes, before every camera's opaques, the globals the bake-plane ground shaders read.
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace ZRender {

class BakePlanePass final : public engine::ScriptableRenderPass {
 public:
  // The pass that executed last, held without ownership.
  static inline BakePlanePass* Instacne = nullptr;
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};

class BakePlaneFeature final : public engine::ScriptableRendererFeature {
 public:
  BakePlanePass PlanePass;
  ~BakePlaneFeature() override {
    // Clears the pointer only if it is this feature's pass, so another feature's stays current.
    if (BakePlanePass::Instacne == &PlanePass) BakePlanePass::Instacne = nullptr;
  }
  void Create() override { PlanePass.renderPassEvent = engine::RenderPassEvents::BeforeRenderingOpaques; }
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
    // The renderer is given the member's address, so the feature must outlive that use.
    renderer.EnqueuePass(&PlanePass);
  }
};

}  // namespace ZRender
