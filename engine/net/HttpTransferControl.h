#pragma once
// The control object of one HTTP transfer: a speed cap that may change while the body flows, the
// count of body bytes completed so far, and a cancel switch. The transfer thread calls Account()
// after each piece of body it stored; every other member may be called from any thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine {

class HttpTransferControl {
 public:
  explicit HttpTransferControl(int64_t maxSpeed = 0) : maxSpeed_(maxSpeed) {}

  // Bytes per second; 0 or less means no cap. A change applies from the next piece of body on,
  // and wakes a transfer that is waiting out the old cap.
  void SetMaxSpeed(int64_t bytesPerSecond);
  int64_t MaxSpeed() const { return maxSpeed_.load(std::memory_order_relaxed); }

  int64_t CompletedBytes() const { return completed_.load(std::memory_order_relaxed); }

  // Ends the transfer as soon as the client next looks (a waiting transfer wakes at once).
  void Cancel();
  bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // Transfer thread: counts `bytes` as completed, then blocks as long as the cap asks. Returns
  // false when the transfer was cancelled.
  bool Account(int64_t bytes);

 private:
  using SteadyClock = std::chrono::steady_clock;

  std::atomic<int64_t> maxSpeed_{0};
  std::atomic<int64_t> completed_{0};
  std::atomic<bool> cancelled_{false};

  // Guards the wake-up of a waiting transfer; the pacing window below belongs to the transfer
  // thread alone.
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t capChanges_ = 0;  // under mutex_

  bool windowOpen_ = false;
  int64_t windowCap_ = 0;
  int64_t windowBytes_ = 0;
  SteadyClock::time_point windowStart_{};
};

}  // namespace engine
