#pragma once
// Composites the UI camera over every on-screen game camera after post-processing: clears depth,
// draws the UI camera's renderers with its view and projection, then puts the game camera's
// matrices back. The UI camera comes from the UI package's stage camera.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Camera.h"
#include "engine/srp/RenderObjects.h"

class UIBlitPass final : public engine::RenderObjectsPass {
 public:
  // The UI camera. Filled whenever a stage camera is enabled, never cleared; a destroyed camera
  // reads as unset.
  static inline engine::Handle<engine::Camera> UICamera;
  static int _GlobalCharLightDir();
  static int OrthoParams();  // the engine's orthographic-parameters global

  UIBlitPass(std::string profilerTag, engine::RenderPassEvent event, const std::vector<std::string>& passNames,
             engine::RenderQueueType queueType, int layerMask, const engine::CustomCameraSettings& cameraSettings);

  void Execute(engine::ScriptableRenderContext& context, engine::RenderingData& renderingData) override;

  const std::vector<std::string>& m_ShaderTagIdList() const { return shaderTags_; }
  std::vector<std::string> m_ShaderTagIdListDepthOnlyUI{"DepthOnlyUI"};
  std::string profilingSampler = "UIBlitPass";

  // The character light direction for the UI camera's view: the current volume stack's
  // GlobalParamsVolume angle (its own value, whether the volume is on or not) applied to the
  // camera's reversed forward axis.
  static engine::Vector4 CharLightDirFor(const engine::Camera& ui);

  // Registers the stage-camera hook that fills UICamera (once; again after the UI package reset).
  static void InstallStageHook();
  static void ResetForTests();
};
