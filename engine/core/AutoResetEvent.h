#pragma once
// An event that releases one waiter per signal and then resets itself; a signal with no waiter
// stays set until the next wait consumes it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

class AutoResetEvent {
 public:
  explicit AutoResetEvent(bool initiallySignalled = false) : signalled_(initiallySignalled) {}

  void Set() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    cv_.notify_one();
  }

  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

  // Returns false when the time ran out without a signal.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signalled_;
};

}  // namespace engine
