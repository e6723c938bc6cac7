/*
 * Keeps a ring of recorded frame timings and a separate snapshot of it, both behind one mutex.
 * Record writes only the live ring and GetLatestTimings reads only the snapshot, so new entries
 * reach readers after the next CaptureFrameTimings.
 */
#include "engine/graphics/FrameTimingManager.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace engine {

namespace {

// A ring of the newest recorded frames; next is the slot the next record goes to.
struct History {
  std::array<FrameTiming, FrameTimingManager::HistorySize> slots{};
  uint32_t next = 0;
  uint32_t count = 0;
};

struct TimingState {
  std::mutex mutex;  // a host may record from its render thread
  History recorded;
  History captured;
};

TimingState& State() {
  static TimingState state;
  return state;
}

}  // namespace

void FrameTimingManager::CaptureFrameTimings() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captured = s.recorded;
}

uint32_t FrameTimingManager::GetLatestTimings(uint32_t numFrames, std::span<FrameTiming> timings) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  const History& h = s.captured;
  const uint32_t n = std::min({numFrames, static_cast<uint32_t>(std::min<std::size_t>(timings.size(), HistorySize)), h.count});
  for (uint32_t i = 0; i < n; ++i) {
    // next is one past the newest slot, so the walk goes backwards and wraps: with next at 1, i =
    // 0 reads slot 0 and i = 1 reads slot 255.
    timings[i] = h.slots[(h.next + HistorySize - 1 - i) % HistorySize];
  }
  return n;
}

void FrameTimingManager::Record(const FrameTiming& timing) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  History& h = s.recorded;
  h.slots[h.next] = timing;
  h.next = (h.next + 1) % HistorySize;
  // Stops at the ring's size; from then on a new record overwrites the oldest one.
  h.count = std::min(h.count + 1, HistorySize);
}

void FrameTimingManager::Reset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.recorded = History{};
  s.captured = History{};
}

}  // namespace engine
