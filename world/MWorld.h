#pragma once
// The scene manager's adapter over a motion world: at launch it builds the world from the
// scene's data asset under the nodes of the scene instance and unloads the asset; each frame it
// refreshes the shared frustum from the main camera and runs one reveal step.
#include <memory>

#include "engine/core/Object.h"
#include "world/IWorld.h"
#include "world/MotionWorld.h"
#include "world/SceneDataN.h"

namespace ZRender {

class MWorld final : public IWorld {
 public:
  engine::Handle<SceneDataN> data;
  std::unique_ptr<MotionWorld> _world;

  void Launch(engine::GameObject* root) override;
  void Update() override;
  void Draw() override {}
  void Dispose() override;
};

}  // namespace ZRender
