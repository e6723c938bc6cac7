#pragma once
// The render runtime placed in editor-built scenes: at start it publishes the scene's baked
// shadow-mask strength; on destruction it retires the scene's bake-plane values, so the ground
// shaders of the next scene do not read them.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "world/BakePlaneValue.h"
#include "world/bigworld/ShadowMask.h"

namespace ZRender {

struct DataContext {
  int32_t ID = 0;
  engine::Handle<engine::Object> Target;
};

class ZRenderRuntime : public engine::Behaviour {
 public:
  std::vector<DataContext> Contexts;  // not read
  // The scene's bake-plane values; made when the scene is built, which makes them current.
  std::unique_ptr<BakePlaneValue> BakePlane;
  std::unique_ptr<ShadowMaskValue> ShadowMaskVal;

  void Start() override;
  void OnDestroy() override;
};

}  // namespace ZRender
