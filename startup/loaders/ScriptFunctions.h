#pragma once
// Script functions handed to the loaders: each is called at most once and released right after
// (or dropped without a call); errors inside the script are logged by the call.
#include <memory>
#include <utility>

#include "engine/lua/LuaState.h"

namespace Game {

// Calls the function (when set) and releases it.
template <class... A>
void CallOnce(engine::lua::LuaFunction& fn, A&&... args) {
  if (!fn) return;
  engine::lua::LuaFunction call = std::move(fn);
  fn.Reset();
  call.Invoke(std::forward<A>(args)...);
}

// A copyable wrapper for C++ callbacks: the first call calls the script function and releases
// it; later calls (and copies) do nothing.
class OnceFunction {
 public:
  explicit OnceFunction(engine::lua::LuaFunction fn)
      : fn_(std::make_shared<engine::lua::LuaFunction>(std::move(fn))) {}
  template <class... A>
  void operator()(A&&... args) const {
    if (fn_) CallOnce(*fn_, std::forward<A>(args)...);
  }

 private:
  std::shared_ptr<engine::lua::LuaFunction> fn_;
};

// True when both refer to the same script function.
bool SameFunction(const engine::lua::LuaFunction& a, const engine::lua::LuaFunction& b);

}  // namespace Game
