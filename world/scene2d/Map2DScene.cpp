/*
 * Connects a Map2D to the component callbacks: Start creates and fills it, Update refreshes the
 * shared planes before the map culls with them, and OnDestroy ends it; without data no map is
 * made.
 */
#include "world/scene2d/Map2DScene.h"

#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"

namespace ZRender::Scene2D {

void Map2DScene::Start() {
  if (!data) return;
  map = Map2D::Create();
  // Tiles are parented to this node as they are created, so it is set before the first Update.
  map->root = node;
  map->Initial(data.get());
}

void Map2DScene::Update() {
  if (!map) return;
  FrustumCut::UpdatePlane(engine::Camera::main());
  map->Update();
}

void Map2DScene::OnDestroy() {
  // Dropping the pointer alone would not destroy the tiles' material copies.
  if (map) map->Dispose();
  map.reset();
}

void Map2DScene::RegisterType() {
  if (engine::TypeRegistry::Find("Map2DScene")) return;
  engine::TypeBuilder<Map2DScene, engine::Behaviour>("Map2DScene", "Behaviour")
      .Field("data", &Map2DScene::data, "Map2DData")
      .Field("node", &Map2DScene::node, "Transform")
      .Register();
  engine::content::RegisterRegistryComponent<Map2DScene>("Map2DScene");
}

}  // namespace ZRender::Scene2D
