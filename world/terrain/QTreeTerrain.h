#pragma once
// The scene behaviour that holds a scene's terrain assets: when it starts it builds their
// controller. Draw runs the controller's command-buffer update; nothing in the system calls it.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "world/terrain/QTreeTerrainControl.h"
#include "world/terrain/QTreeTerrainData.h"

namespace ZRender {

class QTreeTerrain : public engine::Behaviour {
 public:
  std::vector<engine::Handle<QTreeTerrainData>> terrainData;
  std::shared_ptr<QTreeTerrainControl> control;

  void Start() override;
  void Draw();

  static void RegisterType();
};

}  // namespace ZRender
