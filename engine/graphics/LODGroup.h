#pragma once
// A level-of-detail group: levels from the most detailed, each with the screen height (a
// fraction of the screen) below which the next level takes over, its fade width and the
// renderers it shows. The stand-in keeps the levels as set; it does not switch renderers.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/graphics/Renderer.h"

namespace engine {

struct LOD {
  LOD() = default;
  LOD(float screenHeight, std::vector<Renderer*> list) : screenRelativeTransitionHeight(screenHeight), renderers(std::move(list)) {}
  float screenRelativeTransitionHeight = 0.0f;
  float fadeTransitionWidth = 0.0f;
  std::vector<Renderer*> renderers;  // a destroyed renderer reads as null
};

class LODGroup final : public Component {
 public:
  void SetLODs(const std::vector<LOD>& lods);
  std::vector<LOD> GetLODs() const;
  int lodCount() const { return static_cast<int>(levels_.size()); }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

 private:
  struct Level {
    float height;
    float fade;
    std::vector<Handle<Renderer>> renderers;
  };
  std::vector<Level> levels_;
  bool enabled_ = true;
};

}  // namespace engine
