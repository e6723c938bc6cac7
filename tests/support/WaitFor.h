#pragma once
// Waiting for another thread in tests: poll a condition until it holds or a deadline passes,
// and a gate a worker can be parked at until the test opens it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvane::test {

// True as soon as cond() holds; false when it still does not after the timeout.
template <class Cond>
bool WaitFor(Cond&& cond, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Threads that Pass() the gate wait until Open() (or the timeout, so a broken test cannot hang).
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool Pass(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    cv_.notify_all();
    return cv_.wait_for(lock, timeout, [this] { return open_; });
  }
  // True once some thread has reached Pass().
  bool Reached(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return waiting_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

}  // namespace morvane::test
