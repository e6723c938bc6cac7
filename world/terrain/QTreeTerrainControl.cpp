/*
 * Fans each call out to one terrain block per asset, in order. Initial has to run first, since it
 * builds the blocks and reads the device's target count; the two per-frame calls bake only while
 * that count and the mode switch both allow it.
 */
#include "world/terrain/QTreeTerrainControl.h"

#include "engine/core/SystemInfo.h"
#include "world/DrawBuffer.h"

namespace ZRender {

void QTreeTerrainControl::Initial(const std::vector<engine::Handle<QTreeTerrainData>>& data) {
  Mrt = engine::SystemInfo::supportedRenderTargetCount() > 1;
  blocks.clear();
  blocks.resize(data.size());
  for (std::size_t i = 0; i < data.size(); ++i) {
    QTreeTerrainData* asset = data[i].get();
    // The block stays default-made, so block and asset indices keep matching.
    if (!asset) continue;
    asset->InitialMat();
    QTreeTerrainBlock& block = blocks[i];
    block.MeshPrecise = 1;
    block.mainFrame = 1;
    block.subFrame = 1;
    block.LowMix = Mrt && LowMix;
    block.Initial(*asset);
  }
}

void QTreeTerrainControl::MainUpdate() {
  if (DEBUG_OFF_DRAW || blocks.empty()) return;
  engine::CommandBuffer& opaque = DrawBuffer::AftOpaque();
  engine::CommandBuffer& prez = DrawBuffer::PreZ();
  for (QTreeTerrainBlock& block : blocks) {
    if (Mrt && LowMix) block.BakeNow();
    block.MainCull();
    block.DrawRenderers(prez, opaque);
    // Copied after drawing: the bake step above follows a mode switch at once, the block's own
    // flag one update later.
    block.LowMix = Mrt && LowMix;
  }
}

void QTreeTerrainControl::Draw() {
  if (DEBUG_OFF_DRAW || blocks.empty()) return;
  for (QTreeTerrainBlock& block : blocks) {
    if (Mrt && LowMix) block.BakeNow();
    block.Draw();
    block.LowMix = Mrt && LowMix;
  }
}

void QTreeTerrainControl::ImmediateDraw() {
  for (QTreeTerrainBlock& block : blocks) block.ImmediateDraw();
}

void QTreeTerrainControl::Dispose() {
  for (QTreeTerrainBlock& block : blocks) block.Dispose();
}

}  // namespace ZRender
