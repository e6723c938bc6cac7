#pragma once
// On the root of a scene template: the parent transforms under which a world places the objects
// it creates.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace ZRender {

class SceneNode final : public engine::Behaviour {
 public:
  std::vector<engine::Handle<engine::Transform>> nodes;

  // The parents a world places its objects under: those of the root's SceneNode, or none when
  // there is no root or it carries no SceneNode.
  static std::vector<engine::Transform*> ParentsOf(engine::GameObject* root);

  static void RegisterType();
};

}  // namespace ZRender
