#include "world/bigworld/QTWorld.h"

#include "engine/content/Resources.h"
#include "engine/graphics/Camera.h"
#include "world/FrustumCut.h"

namespace ZRender {

void QTWorld::Launch(engine::GameObject* root) {}

void QTWorld::Draw() { FrustumCut::UpdatePlane(engine::Camera::main()); }

void QTWorld::Dispose() {
  engine::Resources::UnloadAsset(data.get());
  data = nullptr;
}

}  // namespace ZRender
