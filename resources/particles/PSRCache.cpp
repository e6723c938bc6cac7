/*
 * Finds free slots round-robin and doubles the ring when none is free, so slot numbers handed out
 * earlier stay valid.
 */
#include "resources/particles/PSRCache.h"

namespace ZFramework::Data {

void PSRCache::Initial(int count) {
  if (count < 0) count = 0;
  cache.assign(static_cast<std::size_t>(count), {});
  state.assign(static_cast<std::size_t>(count), 0);
  max = count;
}

int PSRCache::GetFree() {
  if (max <= 0) return -1;
  const int start = pos >= 0 && pos < max ? pos : 0;
  for (int i = 0; i < max; ++i) {
    const int s = (start + i) % max;
    if (state[static_cast<std::size_t>(s)] == 0) {
      // The slot's state stays 0 here; the moved pos steers the next search past it.
      pos = s + 1 == max ? 0 : s + 1;
      return s;
    }
  }
  return -1;
}

void PSRCache::Grow() {
  const int grown = max > 0 ? max * 2 : 1;
  cache.resize(static_cast<std::size_t>(grown));
  state.resize(static_cast<std::size_t>(grown), 0);
  pos = max;
  max = grown;
}

}  // namespace ZFramework::Data
