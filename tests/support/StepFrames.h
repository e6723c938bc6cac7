#pragma once
// Runs player frames until a condition holds or a deadline passes, for work that completes on
// other threads and reports back through the frame loop (web requests, downloads, pool tasks).
// Between frames the thread yields for a moment, so the other threads get the machine.
#include <chrono>
#include <thread>

#include "engine/core/Player.h"

namespace morvane::test {

template <class Cond>
bool StepFramesUntil(Cond&& cond, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    engine::Player::Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace morvane::test
