#pragma once
// Script functions held by behaviours: called on a copy of the reference, so a call that clears
// its own field or destroys its behaviour is safe; an error is logged with the script's
// traceback and the behaviour goes on.
#include <utility>

#include "engine/lua/LuaState.h"

namespace Game {

template <class... A>
void CallHeld(const engine::lua::LuaFunction& fn, A&&... args) {
  if (!fn.IsValid()) return;
  const engine::lua::LuaFunction copy = fn;
  copy.Invoke(std::forward<A>(args)...);
}

}  // namespace Game
