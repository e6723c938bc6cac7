#pragma once
// The pipeline's asset: its short name (the prefix of the pipeline's own shader names), shadow
// settings and the renderer settings it renders with.
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Object.h"
#include "engine/srp/ScriptableRendererData.h"

namespace engine {

class RenderPipelineAsset : public DataAsset {
 public:
  // The prefix of the pipeline's own shaders ("<shortName>/...").
  static constexpr const char* ShortName = "Morvane";
  // The light-mode tag of forward-lit shader passes, and the tag's earlier name, which shaders
  // written for older versions still carry.
  static constexpr const char* ForwardLitTag = "MorvaneForward";
  static constexpr const char* ForwardLitLegacyTag = "MorvaneSimpleForward";
  // The LightMode of shader passes that carry none.
  static constexpr const char* UnlitTag = "MorvaneUnlit";

  std::string shortName = ShortName;
  bool supportsMainLightShadows = true;
  int shadowCascadeCount = 1;
  float shadowDistance = 50.0f;
  int maxAdditionalLightsCount = 4;
  // The first entry renders every camera.
  std::vector<Handle<ScriptableRendererData>> rendererDataList;
  // Scale of the cameras' own render targets against their pixel size (0.1 to 2).
  float renderScale = 1.0f;
  // Clouds are marched at 1 / 2^power of the camera target per side.
  int cloudDownsamplePower = 0;
};

}  // namespace engine
