#pragma once
// What the pipeline hands every feature and pass for one camera.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/RenderTextureDescriptor.h"
#include "engine/graphics/Texture.h"

namespace engine {

class ScriptableRenderer;

// Sort flags of drawn renderers; the common transparent sorting is 23, the common opaque 59.
enum class SortingCriteria : int {
  None = 0,
  SortingLayer = 1,
  RenderQueue = 2,
  BackToFront = 4,
  QuantizedFrontToBack = 8,
  OptimizeStateChanges = 16,
  CanvasOrder = 32,
  RendererPriority = 64,
  CommonOpaque = 59,
  CommonTransparent = 23,
};

struct CameraData {
  Camera* camera = nullptr;
  CameraType cameraType = CameraType::Game;
  bool clearsToSkybox = true;
  Handle<Texture> targetTexture;  // null: the screen
  bool isSceneViewCamera() const { return cameraType == CameraType::SceneView; }
  bool isPreviewCamera() const { return cameraType == CameraType::Preview; }
  float maxShadowDistance = 0.0f;
  RenderTextureDescriptor cameraTargetDescriptor;
  SortingCriteria defaultOpaqueSortFlags = SortingCriteria::CommonOpaque;
  ScriptableRenderer* renderer = nullptr;
  // From the camera's per-camera pipeline settings (defaults without them).
  bool renderShadows = true;
  bool requiresDepthTexture = false;
  bool requiresOpaqueTexture = false;
};

struct VisibleLight {
  Handle<Light> light;
  LightType lightType = LightType::Point;
  Color finalColor;
};

struct LightData {
  int mainLightIndex = -1;
  int additionalLightsCount = 0;
  int maxPerObjectAdditionalLightsCount = 4;
  std::vector<VisibleLight> visibleLights;
};

struct ShadowData {
  // The camera's switch for the pipeline's own main-light shadow map; features may turn it off.
  bool supportsMainLightShadows = false;
  int mainLightShadowCascadesCount = 1;
};

// The frame's post-processing settings, copied from the pipeline's settings asset.
struct PostProcessingData {
  int cloudDownsamplePower = 0;
};

struct RenderingData {
  CameraData cameraData;
  LightData lightData;
  ShadowData shadowData;
  PostProcessingData postProcessingData;
};

}  // namespace engine
