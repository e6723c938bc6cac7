#pragma once
// An engine operation that completes on a later frame. The completion handlers run on the main
// thread when the operation finishes, each guarded on its own; a handler added after the
// operation finished runs at once. Routines can `co_await *op` (IsDone).
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  using Handler = std::function<void(AsyncOperation&)>;
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  bool IsDone() const { return done_; }
  virtual float progress() const { return done_ ? 1.0f : 0.0f; }
  void AddCompleted(Handler handler);

 protected:
  // Marks the operation done and runs the handlers (main thread).
  void Finish();

 private:
  bool done_ = false;
  std::vector<Handler> completed_;
};

}  // namespace engine
