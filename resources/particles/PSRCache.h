#pragma once
// The ring of particle renderers waiting for their materials and meshes. A slot's state holds
// its outstanding requests (1 material, 2 mesh, 4 trail material); 0 is free. The renderer
// stays parked in its slot until the slot is reused.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace ZFramework::Data {

struct PSRCache {
  std::vector<engine::Handle<engine::ParticleSystemRenderer>> cache;
  std::vector<int32_t> state;
  int32_t pos = 0;
  int32_t max = 0;

  // `count` free slots; `pos` keeps its value.
  void Initial(int count);
  // The first free slot from `pos` on, wrapping; -1 when every slot is pending.
  int GetFree();
  // Doubles the ring (one slot when there were none), keeping every slot where it is; the next
  // search starts at the first new slot.
  void Grow();
  // A free slot, growing the ring when none is free.
  int Take() {
    const int s = GetFree();
    if (s >= 0) return s;
    Grow();
    return GetFree();
  }
};

}  // namespace ZFramework::Data
