#pragma once
// The render pass of the UI batching path. Per camera it only makes sure the shared UI material
// (from "ZGUI/UIDef") and property block exist; its execute step is empty, so enabling it
// changes nothing in the image. The UI players see is drawn by the UI compositing pass.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/MaterialPropertyBlock.h"
#include "engine/srp/DrawingSettings.h"
#include "engine/srp/ScriptableRenderPass.h"

enum class RenderQueueType { Opaque, Transparent };

class UIRenderPass : public engine::ScriptableRenderPass {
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
  UIRenderPass(std::string profilerTag, engine::RenderPassEvent event, std::vector<std::string> shaderTags,
               RenderQueueType queueType, int layerMask);

  void Configure(engine::CommandBuffer& cmd, const engine::RenderTextureDescriptor& cameraTextureDescriptor) override;
  void Execute(engine::ScriptableRenderContext&, engine::RenderingData&) override {}
  void FrameCleanup(engine::CommandBuffer&) override {}

  std::vector<std::string> m_ShaderTagIdList;
  engine::FilteringSettings m_FilteringSettings;
  // The stock pass's override material, cleared, and its pass index.
  engine::Handle<engine::Material> overrideMaterial;
  int overrideMaterialPassIndex = 0;
};
