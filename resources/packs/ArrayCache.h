#pragma once
// A small ring of pending slots: the object factories park the renderer or filter a callback
// belongs to in a free slot and free it when the callback has run. Slots hold handles, so an
// object destroyed while parked frees its slot. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace ZFramework::Data {

template <class T>
struct ArrayCache {
  std::vector<engine::Handle<T>> cache;
  int32_t pos = 0;
  int32_t max = 0;

  // `count` free slots; `pos` keeps its value.
  void Initial(int32_t count) {
    max = count > 0 ? count : 0;
    cache.assign(static_cast<std::size_t>(max), nullptr);
  }

  // The first free slot from `pos` on, wrapping; -1 when every slot is in use (nothing changes).
  int32_t GetFree() {
    if (max <= 0) return -1;
    const int32_t start = pos >= 0 && pos < max ? pos : 0;
    for (int32_t n = 0; n < max; ++n) {
      const int32_t i = (start + n) % max;
      if (!cache[static_cast<std::size_t>(i)]) {
        pos = i + 1 == max ? 0 : i + 1;
        return i;
      }
    }
    return -1;
  }

  // Doubles the slots (one slot when there were none), keeping every entry where it is; the next
  // search starts at the first new slot.
  void Grow() {
    const int32_t grown = max > 0 ? max * 2 : 1;
    cache.resize(static_cast<std::size_t>(grown), nullptr);
    pos = max;
    max = grown;
  }
};

}  // namespace ZFramework::Data
