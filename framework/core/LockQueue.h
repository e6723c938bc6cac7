#pragma once
// A first-in-first-out queue guarded by a spin lock, with which another thread hands items to
// the main thread. Each operation holds the lock for the one queue operation only (and releases
// it when that operation throws).
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/core/SpinLock.h"

namespace morvane::Collections {

template <class T>
class LockQueue {
 public:
  // len is the expected number of items; it is kept, not enforced.
  explicit LockQueue(int32_t len) : mlen(len) {}
  LockQueue(const LockQueue&) = delete;
  LockQueue& operator=(const LockQueue&) = delete;

  int32_t Count() const {
    std::lock_guard lock(spin);
    return static_cast<int32_t>(buffer.size());
  }

  bool Enqueue(T t) {
    std::lock_guard lock(spin);
    buffer.push_back(std::move(t));
    return true;
  }

  // The oldest item, or a default-constructed T when the queue is empty.
  T Dequeue() {
    T item{};
    {
      std::lock_guard lock(spin);
      if (buffer.empty()) return item;
      item = std::move(buffer.front());
      buffer.pop_front();
    }
    return item;
  }

  int32_t Capacity() const { return mlen; }

 private:
  std::deque<T> buffer;
  int32_t mlen;
  mutable engine::SpinLock spin;
};

}  // namespace morvane::Collections
