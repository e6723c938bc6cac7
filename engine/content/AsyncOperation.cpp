/*
 * Keeps handlers until Finish runs them, once. The done flag is set before the handlers run, so
 * one added from inside another runs at once instead of joining the list.
 */
#include "engine/content/AsyncOperation.h"

#include <exception>

#include "engine/core/Log.h"

namespace engine {
namespace {
void RunGuarded(const AsyncOperation::Handler& h, AsyncOperation& op) {
  try {
    h(op);
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error("unknown exception in an operation's completion");
  }
}
}  // namespace

void AsyncOperation::AddCompleted(Handler handler) {
  if (!handler) return;
  if (done_) {
    RunGuarded(handler, *this);
    return;
  }
  completed_.push_back(std::move(handler));
}

void AsyncOperation::Finish() {
  if (done_) return;
  done_ = true;
  auto keep = weak_from_this().lock();  // handlers may drop the last outside reference
  // The loop walks a local list, so nothing a handler does to completed_ disturbs it.
  auto handlers = std::move(completed_);
  completed_.clear();
  for (auto& h : handlers) RunGuarded(h, *this);
}

}  // namespace engine
