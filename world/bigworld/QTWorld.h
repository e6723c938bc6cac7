#pragma once
// The scene manager's adapter over a quad-tree world. Without data it launches nothing and only
// refreshes the shared frustum from the main camera when drawn.
#include "engine/core/Object.h"
#include "world/IWorld.h"

namespace ZRender {

class QTWorld final : public IWorld {
 public:
  engine::Handle<engine::Object> data;

  void Launch(engine::GameObject* root) override;
  void Update() override {}
  void Draw() override;
  void Dispose() override;
};

}  // namespace ZRender
