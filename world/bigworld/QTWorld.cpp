#include "world/bigworld/QTWorld.h"

#include "engine/content/Resources.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"

namespace ZRender {

void QTWorld::Launch(engine::GameObject* root) {
  (void)root;
  QuadTreeSceneData* scene = data.get();
  if (!scene) return;
  QuadTreeWorldData* world = scene->worldData.get();
  if (!world) return;
  engine::TextAsset* text = world->Data.get();
  world->mainData = text ? text->bytes() : std::vector<uint8_t>{};
  world->Initial();
}

void QTWorld::Draw() {
  FrustumCut::UpdatePlane(engine::Camera::main());
}

void QTWorld::Dispose() {
  engine::Resources::UnloadAsset(data.get());
  data = nullptr;
}

}  // namespace ZRender
