/*
 * Compares two script functions by pushing both onto one Lua stack, which TopGuard restores; unset
 * functions never match.
 */
#include "startup/loaders/ScriptFunctions.h"

namespace Game {

bool SameFunction(const engine::lua::LuaFunction& a, const engine::lua::LuaFunction& b) {
  if (!a || !b) return false;
  lua_State* L = a.Thread();
  if (!L || b.Thread() == nullptr) return false;
  engine::lua::detail::TopGuard guard(L);
  a.Push(L);
  b.Push(L);
  return lua_rawequal(L, -1, -2) != 0;
}

}  // namespace Game
