/*
 * Drives a QuadTreeWorld through its life: Launch reads the table bytes and builds the world, Draw
 * updates it, and Dispose tears it down and unloads the data asset. Without a launched world, Draw
 * only refreshes the shared frustum.
 */
#include "world/bigworld/QTWorld.h"

#include "engine/content/Resources.h"
#include "engine/graphics/Camera.h"
#include "framework/core/MacroDefinition.h"
#include "world/FrustumCut.h"
#include "world/SceneNode.h"

namespace ZRender {

void QTWorld::Launch(engine::GameObject* root) {
  QuadTreeSceneData* scene = data.get();
  if (!scene) return;
  QuadTreeWorldData* world = scene->worldData.get();
  if (!world) return;
  engine::TextAsset* text = world->Data.get();
  world->mainData = text ? text->bytes() : std::vector<uint8_t>{};
  world->Initial();
  _world = std::make_shared<QuadTreeWorld>();
  _world->mainFrame = 1;
  _world->subFrame = 1;
  _world->Changed = true;
  if (root)
    if (SceneNode* node = root->GetComponent<SceneNode>()) _world->Parents = node->nodes;
  // A world whose table blob could not be read draws nothing.
  _world->Initial(world->readOk ? world : nullptr);
  _world->MainInitial();
}

void QTWorld::Draw() {
  FrustumCut::UpdatePlane(engine::Camera::main());
  if (!_world) return;
  if (MacroDefinition::AllowMultiThread && MacroDefinition::AllowCullThread)
    _world->Draw();
  else
    _world->MainUpdate();
}

void QTWorld::Dispose() {
  // The world goes before the asset is unloaded, because Launch initialised it with a pointer into
  // that asset's data.
  if (_world) _world->Dispose();
  _world.reset();
  engine::Resources::UnloadAsset(data.get());
  data = nullptr;
}

}  // namespace ZRender
