/*
 * Loads a scene's data by key and runs a motion world on it. Start requests the asset, its
 * callback stores it and calls Launch, and Launch builds the world. Until then Update only
 * refreshes the frustum.
 */
#include "world/MotionScene.h"

#include "assets/loaders/SceneAssets.h"
#include "engine/content/RegistryTypes.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"
#include "world/SceneNode.h"

namespace ZRender {

void MotionScene::Start() {
  // The callback holds a handle instead of a bare this, because it may run after the component is
  // gone.
  engine::Handle<MotionScene> self(this);
  SceneAssets::LoadAssetWithKey<SceneDataN>("scenedata/" + key + "_sd", [self](SceneDataN* asset, const std::string&) {
    MotionScene* scene = self.get();
    if (!scene) return;  // destroyed while the data was on its way
    // Stored first because Launch reads the asset from _data, where it also catches a failed load
    // that delivered null.
    scene->_data = asset;
    scene->Launch();
  });
}

void MotionScene::Launch() {
  SceneDataN* data = _data.get();
  if (!data) return;
  _world = std::make_unique<MotionWorld>();
  _world->distance = 10.0f;
  for (engine::Transform* t : SceneNode::ParentsOf(ins_scene.get())) _world->nodes.emplace_back(t);
  _world->Initial(*data);
}

void MotionScene::Update() {
  FrustumCut::UpdatePlane(engine::Camera::main());
  if (_world) _world->Update();
}

void MotionScene::OnDestroy() {
  if (_world) _world->Dispose();
}

void MotionScene::RegisterType() {
  if (engine::TypeRegistry::Find("MotionScene")) return;
  engine::TypeBuilder<MotionScene, engine::Behaviour>("MotionScene", "Behaviour")
      .Field("ins_scene", &MotionScene::ins_scene, "GameObject")
      .Field("key", &MotionScene::key)
      .Register();
  engine::content::RegisterRegistryComponent<MotionScene>("MotionScene");
}

}  // namespace ZRender
