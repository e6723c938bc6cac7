#pragma once
// The grid scene's world: culls the instance boxes each frame into one of two alternating
// visibility arrays and creates, in index order, the scene objects of the visible instances
// whose templates have loaded (asking for the others). An instance once created stays.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "world/bigworld/PrefabQueue.h"
#include "world/scene2d/QTCull.h"
#include "world/scene2d/WorldData2D.h"

namespace ZRender::Scene2D {

class GridWorld {
 public:
  struct GameobjectInstance {
    int32_t state = 0;  // 0 not created, 1 created
    engine::Handle<engine::GameObject> game;
    engine::Handle<engine::Transform> trans;
  };

  GridWorld(WorldData2D* data, std::vector<engine::Handle<engine::Transform>> parents);

  QTCull qt;
  engine::Handle<WorldData2D> worldData;
  std::shared_ptr<PrefabQueue> prefabQueue;
  bool gBuffer = false;
  std::vector<GameobjectInstance> GameBuffer;
  WorldData2D::Array<PrefabInstance> fabInstances;
  int32_t mainFrame = 1;
  int32_t subFrame = 1;
  int64_t upTime = 0;
  std::vector<uint8_t> states1;
  std::vector<uint8_t> states2;
  std::vector<engine::Handle<engine::Transform>> Parents;

  void Initial();
  void Cull();
  void Update();
  // The record's state (0 not created, 1 created), creating the object when its template is in.
  int32_t GetInstance(int32_t objID, engine::Transform** trans);
  // The template queue stops; completions after this do nothing.
  void Dispose();

 private:
  std::size_t count_ = 0;  // instances both placed and boxed
  bool badTemplateLogged_ = false;
};

}  // namespace ZRender::Scene2D
