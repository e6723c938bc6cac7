#pragma once
// The renderer feature that replays the shared command buffers: four passes at 250 (before the
// opaques), 300 (after them), 301 and 450 (before the transparents); the last clears every
// buffer when the camera's frame is cleaned up.
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "engine/srp/ScriptableRenderPass.h"
#include "engine/srp/ScriptableRenderer.h"
#include "engine/srp/ScriptableRendererFeature.h"

namespace ZRender {

class PrezPass final : public engine::ScriptableRenderPass {
 public:
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};
class AfterOpaquesPass final : public engine::ScriptableRenderPass {
 public:
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};
class AlphaTestPass final : public engine::ScriptableRenderPass {
 public:
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
};
class TransPass final : public engine::ScriptableRenderPass {
 public:
  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;
  void FrameCleanup(engine::CommandBuffer& cmd) override;
};

class ZRenderFeature final : public engine::ScriptableRendererFeature {
 public:
  PrezPass rprezPass;
  AfterOpaquesPass afterPass;
  AlphaTestPass testPass;
  TransPass transPass;
  // Settings nothing reads.
  float maxShadowDistance = 0.0f;
  engine::Handle<engine::Camera> targetCam;
  bool CastShadow = false;

  void Create() override;
  void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData& renderingData) override;

  // The brightest directional light (the first of equals); null when none is above 0.
  static engine::Light* GetMainLightIndex(const std::vector<engine::VisibleLight>& visibleLights);

  static void RegisterType();
};

}  // namespace ZRender
