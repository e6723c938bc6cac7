#pragma once
// Per-frame CPU and GPU timings, as graphics APIs with frame timing support report them. The
// headless player draws nothing, so it measures nothing by itself: a host that knows its frame
// costs records one entry per frame, and readers see only what was recorded (none by default).
// Reading follows the engine: CaptureFrameTimings takes a snapshot of the recent history,
// GetLatestTimings copies the newest entries of that snapshot, newest first.
#include <cstdint>
#include <span>

namespace engine {

struct FrameTiming {
  double cpuFrameTime = 0;  // milliseconds
  double gpuFrameTime = 0;  // milliseconds
};

class FrameTimingManager {
 public:
  // How many recorded frames the history keeps.
  static constexpr uint32_t HistorySize = 256;

  static void CaptureFrameTimings();
  // Copies at most numFrames (and at most timings.size()) of the captured entries, newest first,
  // and answers how many it copied.
  static uint32_t GetLatestTimings(uint32_t numFrames, std::span<FrameTiming> timings);

  // Host side: the timing of one finished frame.
  static void Record(const FrameTiming& timing);
  // Tests: empty history and snapshot.
  static void Reset();
};

}  // namespace engine
