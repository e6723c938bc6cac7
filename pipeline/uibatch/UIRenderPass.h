#pragma once
// The render pass of the UI batching path. Per camera it only makes sure the shared UI material
// (from "ZGUI/UIDef") and property block exist; its execute step is empty, so enabling it
// changes nothing in the image. The UI players see is drawn by the UI compositing pass.
//
// DrawUI draws a canvas's batch list over an on-screen game camera with the UI camera's view,
// as the compositing pass does for renderers; nothing in the runtime calls it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/math/Matrix4x4.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/RenderObjects.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "pipeline/uibatch/Canvas.h"

class UIRenderPass : public engine::RenderObjectsPass {
 public:
  static constexpr const char* ShaderName = "ZGUI/UIDef";
  static inline const std::array<const char*, 8> blockNames{"_MainTex", "_t1", "_t2", "_t3",
                                                             "_t4",      "_t5", "_t6", "_t7"};
  // Made on the first Configure and kept for the process (the material once its shader exists).
  static engine::MaterialPropertyBlock* propertyBlock();
  static engine::Material* UIMat();
  // Tests: forgets both (and the missing-shader log mark).
  static void ResetForTests();

  // No pass names: the pipeline's default forward tags.
  UIRenderPass(std::string profilerTag, engine::RenderPassEvent event, const std::vector<std::string>& shaderTags,
               engine::RenderQueueType queueType, int layerMask, const engine::CustomCameraSettings& cameraSettings);

  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
  void FrameCleanup(engine::CommandBuffer&) override {}
  void Setup(engine::RenderingData&) {}

  // Draws the canvas's batches for the rendering camera with the UI camera's view, then puts the
  // camera's own matrices back. Nothing for scene-view, preview and texture-target cameras, the
  // UI camera itself, or without a UI camera; no batch for a canvas without a batch list.
  void DrawUI(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData,
              morvane::Core::ZGUI::Canvas& canvas);
  // Records the canvas's batches on `cmd` with UIMat: screen-space canvases replace `projection`
  // with an orthographic one over the screen at the canvas scale; a world-space canvas places
  // its batches with its own pose at a thousandth of its scale.
  static void DrawBatches(engine::CommandBuffer& cmd, morvane::Core::ZGUI::Canvas& canvas, engine::Matrix4x4 projection);

  std::vector<std::string> m_ShaderTagIdList;
  engine::FilteringSettings m_FilteringSettings;
  // The stock pass's override material, cleared, and its pass index.
  engine::Handle<engine::Material> overrideMaterial;
  int overrideMaterialPassIndex = 0;
};
