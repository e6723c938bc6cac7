// A motion world's instance table from arbitrary bytes, then reveal passes over it with a node
// under the camera. Nothing may read outside the table, its records or the world's nodes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "world/FrustumCut.h"
#include "world/MotionWorld.h"
#include "world/SceneDataN.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  ZRender::SceneDataN asset;
  asset.insDat.assign(data, data + size);
  ZRender::MotionWorld world;
  auto* node = engine::GameObject::Create("node");
  world.nodes = {node->transform(), nullptr, node->transform()};
  world.Initial(asset);
  if (world.states.size() != world.ins.size()) __builtin_trap();
  for (const auto& n : world.ns)
    if (n.InsOS + n.InsCount > static_cast<int>(world.ins.size()) && n.InsCount != 0) __builtin_trap();
  ZRender::FrustumCut::ForWard = {0, 0, 1};
  for (int i = 0; i < 3; ++i) world.Update();
  world.Dispose();
  engine::Object::DestroyImmediate(node);
  ZRender::FrustumCut::Reset();
  return 0;
}
