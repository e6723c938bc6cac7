/*
 * Drives a GridWorld from the component callbacks: Start builds it from the data asset, LateUpdate
 * culls and then creates, and OnDestroy shuts it down; without data no world exists and the later
 * callbacks do nothing.
 */
#include "world/scene2d/GridScene.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"

namespace ZRender::Scene2D {

void GridScene::Start() {
  WorldData2D* data = worldData.get();
  if (!data) return;
  // The data is read first because GridWorld::Initial takes its counts, boxes and tree from it.
  data->Initial();
  world = std::make_unique<GridWorld>(data, Parents);
  world->Initial();
}

void GridScene::LateUpdate() {
  if (!world) return;
  // Cull reads the planes refreshed here and Update reads the bytes Cull writes, so these calls
  // keep this order.
  FrustumCut::UpdatePlane(engine::Camera::main());
  world->Cull();
  world->Update();
}

void GridScene::OnDestroy() {
  if (world) world->Dispose();
}

void GridScene::RegisterType() {
  if (engine::TypeRegistry::Find("GridScene")) return;
  engine::TypeBuilder<GridScene, engine::Behaviour>("GridScene", "Behaviour")
      .Field("worldData", &GridScene::worldData, "WorldData2D")
      .Field("Parents", &GridScene::Parents, "Transform[]")
      .Register();
  engine::content::RegisterRegistryComponent<GridScene>("GridScene");
}

}  // namespace ZRender::Scene2D
