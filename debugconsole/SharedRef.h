#pragma once
// A shared pointer that any thread may read and replace whole, under a lock of its own (held
// for the copy only).
#include <memory>
#include <mutex>
#include <utility>

namespace NetLog {

template <class T>
class SharedRef {
 public:
  std::shared_ptr<T> load() const {
    std::lock_guard lock(mutex_);
    return ptr_;
  }
  void store(std::shared_ptr<T> p) { exchange(std::move(p)); }
  // The previous pointer is released by the caller, outside the lock.
  std::shared_ptr<T> exchange(std::shared_ptr<T> p) {
    std::lock_guard lock(mutex_);
    std::swap(ptr_, p);
    return p;
  }
  // Clears the pointer when it still is `expected`.
  void reset_if(const std::shared_ptr<T>& expected) {
    std::shared_ptr<T> old;
    std::lock_guard lock(mutex_);
    if (ptr_ == expected) std::swap(ptr_, old);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> ptr_;
};

}  // namespace NetLog
