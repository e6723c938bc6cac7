#pragma once
// Frame time and clocks. The player loop advances the frame values once per frame from the
// installed clock; tests install a ManualClock (or a fixed frame step) to make time deterministic.
#include <cstdint>
#include <memory>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double NowSeconds() const = 0;  // monotonic
  virtual int64_t UtcTicks() const = 0;   // 100-ns ticks since 0001-01-01 (UTC)
};

class SystemClock final : public Clock {
 public:
  double NowSeconds() const override;
  int64_t UtcTicks() const override;
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0, int64_t ticks = 638000000000000000LL) : now_(start), ticks_(ticks) {}
  double NowSeconds() const override { return now_; }
  int64_t UtcTicks() const override { return ticks_ + static_cast<int64_t>(now_ * 1e7); }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_;
  int64_t ticks_;
};

class Time {
 public:
  static constexpr int64_t TicksPerSecond = 10'000'000;

  static float deltaTime();          // scaled
  static float unscaledDeltaTime();
  static float time();               // scaled time since the first frame
  static float unscaledTime();
  static float timeScale();
  static void setTimeScale(float scale);
  static int frameCount();
  static float realtimeSinceStartup();  // read from the clock at call time
  static int64_t UtcNowTicks();

  static void SetClock(std::shared_ptr<Clock> clock);
  static Clock& GetClock();
  // A fixed step makes every frame last exactly `seconds` of unscaled time, whatever the clock
  // says (0 turns it off).
  static void SetFixedFrameStep(double seconds);

  // Called by the player loop at the start of each frame.
  static void BeginFrame();
  static void Reset();
};

}  // namespace engine
