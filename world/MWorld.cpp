/*
 * Owns a motion world from Launch to Dispose; Update refreshes the frustum even when no world was
 * built.
 */
#include "world/MWorld.h"

#include "engine/content/Resources.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"
#include "world/SceneNode.h"

namespace ZRender {

void MWorld::Launch(engine::GameObject* root) {
  SceneDataN* asset = data.get();
  if (!asset) return;
  _world = std::make_unique<MotionWorld>();
  _world->distance = 10.0f;
  for (engine::Transform* t : SceneNode::ParentsOf(root)) _world->nodes.emplace_back(t);
  _world->Initial(*asset);
  // Unloading waits until Initial has read the asset. With the handle cleared, a second Launch
  // returns early and keeps the existing world.
  engine::Resources::UnloadAsset(asset);
  data = nullptr;
}

void MWorld::Update() {
  FrustumCut::UpdatePlane(engine::Camera::main());
  if (_world) _world->Update();
}

void MWorld::Dispose() {
  if (_world) _world->Dispose();
  _world.reset();
}

}  // namespace ZRender
