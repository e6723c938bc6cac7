#pragma once
// The base of asynchronous missions: a state the runner advances (0 idle, 1 running, 2 ended),
// a free label, a progress and the callback the runner makes when the mission has ended.
// Missions live in a std::shared_ptr and know it, so a callback can hand one on by reference.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace morvane::Framework {

class IMission : public std::enable_shared_from_this<IMission> {
 public:
  IMission() = default;
  virtual ~IMission() = default;
  IMission(const IMission&) = delete;
  IMission& operator=(const IMission&) = delete;

  // Written by the runner (often a worker thread) and polled by others, hence atomic.
  std::atomic<int32_t> State{0};
  std::string Name;
  // Called by the runner when the mission has ended, on the runner's thread.
  std::function<void(IMission&)> Completed;

  virtual float Progress() const { return progress; }

 protected:
  float progress = 0.0f;
};

}  // namespace morvane::Framework
