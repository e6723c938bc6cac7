#pragma once
// The scene manager's adapter over a quad-tree world. At launch it reads the world data's table
// blob (and checks its indices); without data it launches nothing. Drawing refreshes the shared
// frustum from the main camera.
#include "engine/core/Object.h"
#include "world/IWorld.h"
#include "world/bigworld/QuadTreeSceneData.h"

namespace ZRender {

class QTWorld final : public IWorld {
 public:
  engine::Handle<QuadTreeSceneData> data;

  void Launch(engine::GameObject* root) override;
  void Update() override {}
  void Draw() override;
  void Dispose() override;
};

}  // namespace ZRender
