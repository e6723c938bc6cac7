#pragma once
// A scene-placed 2D grid world: at start it reads its data and builds the world; after each
// frame's updates it refreshes the shared frustum from the main camera, culls and creates the
// newly visible instances. Its destruction stops the world's template loads.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "world/scene2d/GridWorld.h"
#include "world/scene2d/WorldData2D.h"

namespace ZRender::Scene2D {

class GridScene final : public engine::Behaviour {
 public:
  engine::Handle<WorldData2D> worldData;
  std::vector<engine::Handle<engine::Transform>> Parents;
  std::unique_ptr<GridWorld> world;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void RegisterType();
};

}  // namespace ZRender::Scene2D
