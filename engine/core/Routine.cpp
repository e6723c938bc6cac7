/*
 * Steps a coroutine to its next wait and turns timed waits into deadline tests, which the awaiter
 * leaves in the promise for Ready() to poll.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

void Routine::Resume() {
  if (Done()) return;
  // Cleared before resuming, because the next co_await stores its own test here and clearing
  // afterwards would lose it.
  handle_.promise().ready = nullptr;
  handle_.resume();
  if (auto error = handle_.promise().error) {
    handle_.promise().error = nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Error("unknown exception in a routine");
    }
  }
}

detail::WaitAwaiter WaitSeconds::operator co_await() const {
  // The deadline is fixed when the wait begins: 0.5 seconds awaited at time 2 ends at 2.5.
  float until = Time::time() + seconds;
  return detail::WaitAwaiter{[until] { return Time::time() >= until; }};
}

detail::WaitAwaiter WaitSecondsRealtime::operator co_await() const {
  float until = Time::realtimeSinceStartup() + seconds;
  return detail::WaitAwaiter{[until] { return Time::realtimeSinceStartup() >= until; }};
}

}  // namespace engine
