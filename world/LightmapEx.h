#pragma once
// A scene's light-map set: the light maps, the mode and the light probes it installs.
#include <vector>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/LightmapSettings.h"

namespace ZRender {

class LightmapEx final : public engine::DataAsset {
 public:
  std::vector<LightmapDataEx> lightex;
  engine::LightmapsMode lightmapsMode = engine::LightmapsMode::CombinedDirectional;
  engine::Handle<engine::LightProbes> lightProbes;

  // Installs the set as the engine's light maps (a new array, in order), mode and probes.
  void Apply() const;
  // Reads the engine's current settings into the set.
  void Copy();

  static void RegisterType();
};

}  // namespace ZRender
