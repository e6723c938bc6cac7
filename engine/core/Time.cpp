/*
 * Turns clock readings into per-frame times held in one static state. BeginFrame must run once per
 * frame: it measures the step, then advances the scaled and unscaled totals and the frame count.
 * Between calls these values stay constant, while realtimeSinceStartup and UtcNowTicks read the
 * clock afresh.
 */
#include "engine/core/Time.h"

#include <chrono>
#include <mutex>

namespace engine {
namespace {

struct TimeState {
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  // Negative means not yet taken, for this and the next field.
  double startSeconds = -1;
  double lastFrameSeconds = -1;
  double fixedStep = 0;
  float delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0, scale = 1;
  int frame = 0;
};

TimeState& S() {
  static TimeState s;
  return s;
}

constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

}  // namespace

double SystemClock::NowSeconds() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::UtcTicks() const {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  // Dividing by 100 turns nanoseconds into ticks.
  return kUnixEpochTicks + ns / 100;
}

float Time::deltaTime() { return S().delta; }
float Time::unscaledDeltaTime() { return S().unscaledDelta; }
float Time::time() { return S().time; }
float Time::unscaledTime() { return S().unscaledTime; }
float Time::timeScale() { return S().scale; }
// Zero freezes scaled time while unscaled time runs on.
void Time::setTimeScale(float scale) { S().scale = scale < 0 ? 0 : scale; }
int Time::frameCount() { return S().frame; }

float Time::realtimeSinceStartup() {
  auto& s = S();
  if (s.startSeconds < 0) s.startSeconds = s.clock->NowSeconds();
  return static_cast<float>(s.clock->NowSeconds() - s.startSeconds);
}

int64_t Time::UtcNowTicks() { return S().clock->UtcTicks(); }

void Time::SetClock(std::shared_ptr<Clock> clock) {
  auto& s = S();
  s.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
  // Readings of two clocks are not comparable, so both references are dropped and the next
  // measured frame has a step of 0.
  s.startSeconds = -1;
  s.lastFrameSeconds = -1;
}

Clock& Time::GetClock() { return *S().clock; }

void Time::SetFixedFrameStep(double seconds) { S().fixedStep = seconds > 0 ? seconds : 0; }

void Time::BeginFrame() {
  auto& s = S();
  double now = s.clock->NowSeconds();
  if (s.startSeconds < 0) s.startSeconds = now;
  double step;
  if (s.fixedStep > 0) {
    step = s.fixedStep;
  } else {
    step = s.lastFrameSeconds < 0 ? 0.0 : now - s.lastFrameSeconds;
    // A clock that steps back yields an empty frame instead of negative time.
    if (step < 0) step = 0;
  }
  // Recorded under a fixed step too, so turning that off does not produce one huge step.
  s.lastFrameSeconds = now;
  s.unscaledDelta = static_cast<float>(step);
  // With a step of 0.1 and a scale of 0.5, delta is 0.05 and unscaledDelta 0.1.
  s.delta = static_cast<float>(step * s.scale);
  s.unscaledTime += s.unscaledDelta;
  s.time += s.delta;
  s.frame += 1;
}

void Time::Reset() { S() = TimeState{}; }

}  // namespace engine
