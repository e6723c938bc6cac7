#pragma once
// A scene-placed tiled ground map: builds the map at start under `node` and refreshes it each
// frame from the main camera; its destruction disposes the map, so late textures change nothing.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "world/scene2d/Map2D.h"
#include "world/scene2d/Map2DData.h"

namespace ZRender::Scene2D {

class Map2DScene final : public engine::Behaviour {
 public:
  engine::Handle<Map2DData> data;
  engine::Handle<engine::Transform> node;
  std::shared_ptr<Map2D> map;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void RegisterType();
};

}  // namespace ZRender::Scene2D
