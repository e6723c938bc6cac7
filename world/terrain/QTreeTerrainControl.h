#pragma once
// The terrain controller of one terrain behaviour: one block per terrain asset, in the assets'
// order. MainUpdate records every block's patches into the shared after-opaques buffer; Draw
// and ImmediateDraw draw through the engine. Nothing in the system drives it; callers do.
// Main thread only.
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "world/terrain/QTreeTerrainBlock.h"
#include "world/terrain/QTreeTerrainData.h"

namespace ZRender {

class QTreeTerrainControl {
 public:
  // True: nothing is drawn.
  static inline bool DEBUG_OFF_DRAW = false;
  // The low-mix mode: patches inside the baked rings drawn with the cheap material.
  static inline bool LowMix = false;
  // The device renders into more than one target at once (refreshed by Initial).
  static inline bool Mrt = true;
  // Texels per bake cell of the low-mix rings (tests use smaller rings).
  static inline int LowMixSize = 128;
  // Centre of the baked rings.
  static inline engine::Vector3 RolePos{};
  static void ResetStaticsForTests() {
    DEBUG_OFF_DRAW = false;
    LowMix = false;
    Mrt = true;
    LowMixSize = 128;
    RolePos = {};
  }

  std::vector<QTreeTerrainBlock> blocks;

  // One block per asset (an absent asset gives a block without tree, which draws nothing).
  void Initial(const std::vector<engine::Handle<QTreeTerrainData>>& data);
  // Command-buffer path: bake step (low-mix), cull and record into DrawBuffer::AftOpaque().
  void MainUpdate();
  // Direct path without culling: bake step (low-mix), then each block's Draw.
  void Draw();
  void ImmediateDraw();
  void Dispose();
};

}  // namespace ZRender
