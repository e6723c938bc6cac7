#pragma once
// The scene manager's adapter over a quad-tree world. At launch it reads the world data's table
// blob (and checks its indices) and sets the world up, its created objects parented under the
// scene instance's SceneNode transforms; without data it launches nothing. Drawing refreshes the
// shared frustum from the main camera and runs the world's per-camera update.
#include <memory>

#include "engine/core/Object.h"
#include "world/IWorld.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/bigworld/QuadTreeWorld.h"

namespace ZRender {

class QTWorld final : public IWorld {
 public:
  engine::Handle<QuadTreeSceneData> data;
  std::shared_ptr<QuadTreeWorld> _world;

  void Launch(engine::GameObject* root) override;
  void Update() override {}
  void Draw() override;
  void Dispose() override;
};

}  // namespace ZRender
