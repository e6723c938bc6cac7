#pragma once
// A monotonic stopwatch over the engine clock (Time::GetClock), so a test that installs its own
// clock decides what the stopwatch shows.
#include "engine/core/Time.h"

namespace engine {

class Stopwatch {
 public:
  static Stopwatch StartNew() {
    Stopwatch s;
    s.Start();
    return s;
  }
  void Start() {
    if (running_) return;
    startedAt_ = Now();
    running_ = true;
  }
  void Stop() {
    if (!running_) return;
    elapsed_ += Now() - startedAt_;
    running_ = false;
  }
  void Reset() {
    elapsed_ = 0.0;
    running_ = false;
  }
  void Restart() {
    Reset();
    Start();
  }
  bool IsRunning() const { return running_; }
  double ElapsedSeconds() const { return elapsed_ + (running_ ? Now() - startedAt_ : 0.0); }
  double ElapsedMilliseconds() const { return ElapsedSeconds() * 1000.0; }

 private:
  static double Now() { return Time::GetClock().NowSeconds(); }
  double startedAt_ = 0.0;
  double elapsed_ = 0.0;
  bool running_ = false;
};

}  // namespace engine
