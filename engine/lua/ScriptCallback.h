#pragma once
// Script functions kept by C++ callbacks.
//
// A callback the system calls for its effect (a download finished, a period ended) must not let
// a script error escape into the caller's loop: Invoke logs it with the script's traceback and
// the caller goes on.
//
// A callback stored in something a worker thread may release last (a download record) must not
// release its Lua reference there: the Lua state belongs to the main thread. ReleasedOnMainThread
// hands the reference back to the main thread's next frame for release.
#include <memory>
#include <utility>

#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"

namespace engine::lua {

inline std::shared_ptr<const LuaFunction> ReleasedOnMainThread(LuaFunction fn) {
  return std::shared_ptr<const LuaFunction>(new LuaFunction(std::move(fn)), [](const LuaFunction* f) {
    std::shared_ptr<const LuaFunction> last(f);
    Player::Post([last] {});
  });
}

}  // namespace engine::lua
