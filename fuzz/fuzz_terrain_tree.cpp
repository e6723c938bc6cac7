// The terrain patch tree from arbitrary bytes, then its cull and instance values for cameras
// inside, beside and far from it. Nothing may read outside the tree or overfill the buffers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Log.h"
#include "world/FrustumCut.h"
#include "world/terrain/QTree.h"
#include "world/terrain/QTreeTerrainBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEnabled(false), true);
  (void)quiet;
  auto whole = ZRender::QTree::ReadArray(std::span(data, size));
  if (!whole && size % ZRender::QTree::Size == 0) __builtin_trap();
  auto tree = ZRender::QTree::ReadArray(std::span(data, size - size % ZRender::QTree::Size));
  if (!tree) __builtin_trap();

  ZRender::QTreeTerrainData asset;
  asset.tree = *tree;
  ZRender::QTreeTerrainBlock block;
  block.Initial(asset);
  ZRender::FrustumCut::Planes2.fill(engine::Vector4(0, 0, 0, 1));  // nothing culled
  const engine::Vector3 cameras[] = {{0, 0, 0}, {300, 10, -40}, {1e30f, 0, -1e30f}};
  const engine::Vector3 forwards[] = {{0, 0, 1}, {-1, 0, 0.2f}, {0, 1, 0}};
  for (int c = 0; c < 3; ++c) {
    ZRender::FrustumCut::cameraPos = cameras[c];
    ZRender::FrustumCut::ForWard = forwards[c];
    block.CullQTree(block.visible1);
    if (block.visible1.size() > ZRender::QTreeTerrainBlock::MaxInstance) __builtin_trap();
    block.ProBorderScale(block.buffer1.BorderScale, block.visible1);
    block.ProMatrix(block.buffer1.RPositions, block.buffer1.rpIndex, block.visible1);
  }
  ZRender::FrustumCut::Reset();
  return 0;
}
