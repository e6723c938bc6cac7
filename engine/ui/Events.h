#pragma once
// UI events: a listener list per event of a UI object (clicks, link clicks, changes). Each
// callback has an id so it can be removed again; each call is guarded on its own, so a callback
// that throws is logged and the others still run.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::ui {

class UIObject;

struct EventContext {
  UIObject* sender = nullptr;
  std::string type;
  // The event's data: the link target of a link click, the new text of an input change.
  std::string data;
};

class EventListener {
 public:
  using Callback = std::function<void(EventContext&)>;

  EventListener(UIObject* owner, std::string type) : owner_(owner), type_(std::move(type)) {}
  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;

  // Accepts callbacks with or without the context; returns the callback's id.
  template <class F>
  int Add(F&& callback) {
    if constexpr (std::is_invocable_v<F&, EventContext&>) {
      return AddCallback(Callback(std::forward<F>(callback)));
    } else {
      return AddCallback([fn = std::function<void()>(std::forward<F>(callback))](EventContext&) {
        if (fn) fn();
      });
    }
  }
  // Replaces every callback with this one.
  template <class F>
  int Set(F&& callback) {
    Clear();
    return Add(std::forward<F>(callback));
  }
  void Remove(int id);
  void Clear() { callbacks_.clear(); }
  bool isEmpty() const { return callbacks_.empty(); }
  std::size_t count() const { return callbacks_.size(); }
  const std::string& type() const { return type_; }

  // Runs the callbacks present when the call starts, in the order they were added; a callback
  // removed by an earlier one in the same call is skipped.
  void Call(std::string data = {});

 private:
  int AddCallback(Callback callback);

  UIObject* owner_;
  std::string type_;
  std::vector<std::pair<int, Callback>> callbacks_;
  int nextId_ = 1;
};

}  // namespace engine::ui
