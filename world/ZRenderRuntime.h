#pragma once
// The render runtime placed in editor-built scenes: at start it publishes the scene's baked
// shadow-mask strength; on destruction it retires the scene's bake-plane values, so the ground
// shaders of the next scene do not read them. It also carries the scene's game-object culler,
// whose frame steps and template loading it forwards for whoever drives them.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "world/BakePlaneValue.h"
#include "world/bigworld/QuadTree3DRuntime.h"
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

  // The scene's game-object culler, stored with the scene; absent in scenes without one.
  std::unique_ptr<QuadTree3DRuntime> Tree3DRuntime;
  // Waits half a second of game time, then starts the culler's template loads. Run it with
  // StartRoutine(LoadPrefabs()); it ends with this behaviour.
  engine::Routine LoadPrefabs();
  // The culler's apply step and cull, when there is a culler.
  void BeginFrameRendering();
  void SubUpdate();

  static void RegisterType();
};

}  // namespace ZRender
