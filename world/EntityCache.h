#pragma once
// A fixed number of slots, each empty or holding one item. Add takes the first empty slot;
// Seek and Next walk the occupied slots in slot order.
#include <cstdint>
#include <optional>
#include <vector>

namespace ZRender {

template <class T>
struct EntityCache {
  std::vector<std::optional<T>> buf;
  int32_t pos = 0;
  int32_t Length = 0;

  EntityCache() = default;
  explicit EntityCache(int32_t count) : buf(static_cast<std::size_t>(count > 0 ? count : 0)) {}

  // The slot given to `item`, or -1 when every slot is taken.
  int32_t Add(T item) {
    for (std::size_t i = 0; i < buf.size(); ++i) {
      if (buf[i]) continue;
      buf[i] = std::move(item);
      ++Length;
      return static_cast<int32_t>(i);
    }
    return -1;
  }
  void RemoveAt(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= buf.size() || !buf[static_cast<std::size_t>(index)]) return;
    buf[static_cast<std::size_t>(index)].reset();
    --Length;
  }
  // The item in a slot, null for an empty slot or an index outside the slots.
  T* At(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= buf.size() || !buf[static_cast<std::size_t>(index)]) return nullptr;
    return &*buf[static_cast<std::size_t>(index)];
  }
  // n = 0 rewinds; otherwise the cursor goes to the slot of the n-th occupied one (counting
  // from 0), unchanged when there is none.
  void Seek(int32_t n) {
    if (n == 0) {
      pos = 0;
      return;
    }
    int32_t count = 0;
    for (std::size_t i = 0; i < buf.size() && count < Length; ++i) {
      if (!buf[i]) continue;
      if (count == n) {
        pos = static_cast<int32_t>(i);
        return;
      }
      ++count;
    }
  }
  // The next occupied slot's item at or after the cursor, moving the cursor past it; null when
  // there is none.
  T* Next() {
    for (std::size_t i = static_cast<std::size_t>(pos < 0 ? 0 : pos); i < buf.size(); ++i) {
      if (!buf[i]) continue;
      pos = static_cast<int32_t>(i) + 1;
      return &*buf[i];
    }
    pos = static_cast<int32_t>(buf.size());
    return nullptr;
  }
  // The slot Next returned last.
  int32_t Current() const { return pos - 1; }
};

}  // namespace ZRender
