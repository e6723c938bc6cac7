#pragma once
// The light maps the scene renders with: the mode, the light-probe set and one record per light
// map (colour, direction and shadow-mask textures). Scenes install a whole new array at once.
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"

namespace engine {

enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

// A baked light-probe set; its samples stay opaque to the stand-in.
class LightProbes final : public Object {
 public:
  int count = 0;
  static void RegisterType();
};

struct LightmapData {
  Handle<Texture2D> lightmapColor;
  Handle<Texture2D> lightmapDir;
  Handle<Texture2D> shadowMask;
};

class LightmapSettings {
 public:
  static LightmapsMode lightmapsMode() { return S().mode; }
  static void setLightmapsMode(LightmapsMode mode) { S().mode = mode; }
  static LightProbes* lightProbes() { return S().probes.get(); }
  static void setLightProbes(LightProbes* probes) { S().probes = probes; }
  static const std::vector<LightmapData>& lightmaps() { return S().maps; }
  static void setLightmaps(std::vector<LightmapData> maps) {
    S().maps = std::move(maps);
    ++S().installs;
  }
  // How many arrays were installed (tests).
  static int installCount() { return S().installs; }
  static void Reset() { S() = State{}; }

 private:
  struct State {
    LightmapsMode mode = LightmapsMode::CombinedDirectional;
    Handle<LightProbes> probes;
    std::vector<LightmapData> maps;
    int installs = 0;
  };
  static State& S() {
    static State s;
    return s;
  }
};

}  // namespace engine
