#pragma once
// A scene-placed motion world: loads its data by key ("scenedata/<key>_sd") when it starts,
// builds the world under the nodes of `ins_scene`'s SceneNode, and runs one reveal step each
// frame after refreshing the shared frustum from the main camera. The data asset stays loaded.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "world/MotionWorld.h"
#include "world/SceneDataN.h"

namespace ZRender {

class MotionScene final : public engine::Behaviour {
 public:
  engine::Handle<engine::GameObject> ins_scene;
  std::string key;
  engine::Handle<SceneDataN> _data;
  std::unique_ptr<MotionWorld> _world;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void RegisterType();

 private:
  void Launch();
};

}  // namespace ZRender
