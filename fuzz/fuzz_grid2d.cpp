// A grid scene's table blob from arbitrary bytes (entries 0, 1 and 2 as tree, placements and
// boxes), then culls with the camera inside and outside everything. Nothing may read outside the
// table, the tree, the boxes or the visibility arrays.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/Log.h"
#include "world/FrustumCut.h"
#include "world/scene2d/GridWorld.h"
#include "world/scene2d/WorldData2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  WorldData2D asset;
  asset.mainData.assign(data, data + size);
  asset.qtreesID = 0;
  asset.insID = 1;
  asset.aabbID = 2;
  asset.Initial();
  if (asset.InstanceCount() > (asset.InsAABB ? asset.InsAABB->size() : 0)) __builtin_trap();
  ZRender::Scene2D::GridWorld world(&asset, {});
  world.Initial();
  // Planes that hold everything, then planes that hold nothing.
  ZRender::FrustumCut::sourcePlanes = std::make_unique<std::array<engine::Plane, 6>>();
  for (auto& p : *ZRender::FrustumCut::sourcePlanes) p.distance = 1e30f;
  const engine::Vector3 cameras[] = {{0, 0, 0}, {1e30f, 0, -1e30f}};
  for (const auto& c : cameras) {
    ZRender::FrustumCut::cameraPos = c;
    world.Cull();
    world.Update();
  }
  for (auto& p : *ZRender::FrustumCut::sourcePlanes) p.distance = -1e30f;
  world.Cull();
  world.Update();
  world.Dispose();
  ZRender::FrustumCut::Reset();
  return 0;
}
