#pragma once
// Shared by the object factories.
#include <cstdint>

#include "resources/packs/ArrayCache.h"

namespace ZFramework::Data {

// A free slot of the ring, growing it when every slot is waiting.
template <class T>
int32_t TakeSlot(ArrayCache<T>& ring) {
  int32_t s = ring.GetFree();
  if (s < 0) {
    ring.Grow();
    s = ring.GetFree();
  }
  return s;
}

}  // namespace ZFramework::Data
