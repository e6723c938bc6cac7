/*
 * Registers the logging calls and StartDebug for scripts; SetStartDebugHook stays unbound, for C++
 * callers.
 */
#include "toolkit/LogUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenLogUtils(engine::lua::LuaState& state) {
  state.Class<LogUtils>("Game.LogUtils")
      .Static("Error", &LogUtils::Error)
      .Static("Warning", &LogUtils::Warning)
      .Static("StartDebug", &LogUtils::StartDebug);
}

}  // namespace Game
