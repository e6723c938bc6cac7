#pragma once
// A multicast event of the render pipeline: handlers run in subscription order; the same owner
// may subscribe more than once (each subscription runs), and a removal takes away that owner's
// latest subscription. Raising walks a copy, so a handler may subscribe or unsubscribe; each
// handler is guarded on its own. Main thread.
#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

template <class... Args>
class PipelineEvent {
 public:
  using Handler = std::function<void(Args...)>;

  explicit PipelineEvent(std::string name) : name_(std::move(name)) {}

  void Add(const void* owner, Handler handler) { handlers_.push_back({owner, std::move(handler)}); }
  // Subscribes ahead of every handler there is: it runs first until another subscribes first.
  void AddFirst(const void* owner, Handler handler) {
    handlers_.insert(handlers_.begin(), Entry{owner, std::move(handler)});
  }
  // False when the owner has no subscription.
  bool Remove(const void* owner) {
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
      if (it->owner == owner) {
        handlers_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  int Count(const void* owner) const {
    return static_cast<int>(std::count_if(handlers_.begin(), handlers_.end(), [owner](const Entry& e) { return e.owner == owner; }));
  }
  int Count() const { return static_cast<int>(handlers_.size()); }
  void Clear() { handlers_.clear(); }

  void Raise(Args... args) const {
    const auto copy = handlers_;
    for (const auto& e : copy) {
      try {
        e.handler(args...);
      } catch (const std::exception& ex) {
        Log::Exception(ex);
      } catch (...) {
        Log::Error(name_ + ": a handler failed");
      }
    }
  }

 private:
  struct Entry {
    const void* owner;
    Handler handler;
  };
  std::string name_;
  std::vector<Entry> handlers_;
};

}  // namespace engine
