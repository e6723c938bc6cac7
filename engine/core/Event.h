#pragma once
// A multicast event: handlers are added (each gets an id for removal; the same function may be
// added twice and then runs twice) and run in the order they were added. Raising the event runs
// a copy of the handler list, so a handler may add or remove handlers; each handler is guarded
// on its own (an exception is logged and the next handler runs). Main thread only.
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Add(Handler handler) {
    if (!handler) return 0;
    handlers_.emplace_back(++lastId_, std::move(handler));
    return lastId_;
  }
  void Remove(int id) { std::erase_if(handlers_, [id](const auto& h) { return h.first == id; }); }
  void Clear() { handlers_.clear(); }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

  void Invoke(Args... args) const {
    const auto handlers = handlers_;
    for (const auto& [id, handler] : handlers) {
      try {
        handler(args...);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Error("unknown exception in an event handler");
      }
    }
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace engine
