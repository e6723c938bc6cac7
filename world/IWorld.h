#pragma once
// A scene's world: launched with the scene instance, updated every frame, drawn at every
// camera's begin event, disposed with its scene.
#include "engine/core/GameObject.h"

namespace ZRender {

class IWorld {
 public:
  virtual ~IWorld() = default;
  virtual void Launch(engine::GameObject* root) = 0;
  virtual void Update() = 0;
  virtual void Draw() = 0;
  virtual void Dispose() = 0;
};

}  // namespace ZRender
