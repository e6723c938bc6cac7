#pragma once
// Frame-stepped routines as C++20 coroutines. A routine runs until its first wait when started,
// then the player loop resumes it during the frame's updates once its wait is over:
//   co_await NextFrame{};  co_await WaitSeconds{0.5f};  co_await WaitUntil{[&]{ return done; }};
//   co_await request;  (anything with `bool IsDone() const`)
// An exception that escapes a routine is logged and ends that routine only.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine {
 public:
  struct promise_type {
    std::function<bool()> ready;  // the current wait; empty when resumable now
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Routine() { Destroy(); }

  bool Done() const { return !handle_ || handle_.done(); }
  // True when the routine's wait is over (or it has none).
  bool Ready() const { return !Done() && (!handle_.promise().ready || handle_.promise().ready()); }
  // Resumes until the next wait; logs and ends the routine on an exception.
  void Resume();

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

namespace detail {
struct WaitAwaiter {
  std::function<bool()> ready;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) { h.promise().ready = std::move(ready); }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame {
  auto operator co_await() const { return detail::WaitAwaiter{{}}; }
};

// Scaled game time, as the engine's wait-for-seconds.
struct WaitSeconds {
  float seconds;
  detail::WaitAwaiter operator co_await() const;
};

struct WaitSecondsRealtime {
  float seconds;
  detail::WaitAwaiter operator co_await() const;
};

struct WaitUntil {
  std::function<bool()> predicate;
  auto operator co_await() const { return detail::WaitAwaiter{predicate}; }
};

template <class R>
  requires requires(const R& r) { { r.IsDone() } -> std::convertible_to<bool>; }
detail::WaitAwaiter operator co_await(R& request) {
  return detail::WaitAwaiter{[&request] { return request.IsDone(); }};
}

}  // namespace engine
