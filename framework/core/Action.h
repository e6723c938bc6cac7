#pragma once
// A parameterless callback that carries an identity: the target object and the function it
// calls. Lists that refuse duplicates (the frame event lists, the compute missions) compare
// callbacks by that identity, so registering the same object's same member function twice
// leaves one entry. A callback made from a bare function object has an identity of its own that
// its copies share.
#include <functional>
#include <memory>
#include <utility>

namespace morvane::Framework {

class Action {
 public:
  Action() = default;

  // A member function of a target: Action::Of<&Foo::Tick>(foo).
  template <auto Method, class T>
  static Action Of(T* target) {
    return Action(target, &Key<Method>::id, [target] { (target->*Method)(); });
  }
  // A free or static function: Action::Of<&Tick>().
  template <auto Function>
  static Action Of() {
    return Action(nullptr, &Key<Function>::id, [] { Function(); });
  }
  // An explicit identity for a function object standing for (target, method).
  Action(const void* target, const void* method, std::function<void()> fn)
      : fn_(std::make_shared<std::function<void()>>(std::move(fn))), target_(target), method_(method) {}
  // A function object of its own identity.
  explicit Action(std::function<void()> fn) : fn_(std::make_shared<std::function<void()>>(std::move(fn))) {
    target_ = fn_.get();
  }

  void operator()() const {
    if (fn_ && *fn_) (*fn_)();
  }
  explicit operator bool() const { return fn_ && *fn_; }
  bool operator==(const Action& other) const { return target_ == other.target_ && method_ == other.method_; }

 private:
  template <auto>
  struct Key {
    static inline const char id = 0;
  };

  std::shared_ptr<std::function<void()>> fn_;
  const void* target_ = nullptr;
  const void* method_ = nullptr;
};

}  // namespace morvane::Framework
