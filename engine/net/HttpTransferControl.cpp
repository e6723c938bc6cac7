#include "engine/net/HttpTransferControl.h"

namespace engine {

void HttpTransferControl::SetMaxSpeed(int64_t bytesPerSecond) {
  maxSpeed_.store(bytesPerSecond, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    ++capChanges_;
  }
  wake_.notify_all();
}

void HttpTransferControl::Cancel() {
  cancelled_.store(true, std::memory_order_release);
  {
    std::lock_guard lock(mutex_);
  }
  wake_.notify_all();
}

bool HttpTransferControl::Account(int64_t bytes) {
  completed_.fetch_add(bytes, std::memory_order_relaxed);
  for (;;) {
    if (Cancelled()) return false;
    const int64_t cap = MaxSpeed();
    const auto now = SteadyClock::now();
    if (cap <= 0) {
      windowOpen_ = false;
      return true;
    }
    // The pace is measured over a window that starts with the first piece received under the
    // current cap, so the body as a whole takes size / cap however the pieces are cut.
    if (!windowOpen_ || cap != windowCap_) {
      windowOpen_ = true;
      windowCap_ = cap;
      windowStart_ = now;
      windowBytes_ = 0;
    }
    windowBytes_ += bytes;
    bytes = 0;
    const auto due = windowStart_ + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(
                                        static_cast<double>(windowBytes_) / static_cast<double>(cap)));
    if (due <= now) {
      // Behind the cap (the network is the slower side): forget the debt, so that a network that
      // speeds up later does not get a burst above the cap to catch up.
      if (now - due > std::chrono::seconds(1)) {
        windowStart_ = now;
        windowBytes_ = 0;
      }
      return true;
    }
    std::unique_lock lock(mutex_);
    const uint64_t seen = capChanges_;
    wake_.wait_until(lock, due, [&] { return Cancelled() || capChanges_ != seen; });
    if (Cancelled()) return false;
    if (capChanges_ == seen) return true;
    // The cap changed while waiting: the next round opens a fresh window at the new cap.
  }
}

}  // namespace engine
