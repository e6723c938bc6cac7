/*
 * Runs the four framework binders in a fixed order on one Lua state.
 */
#include "framework/FrameworkLua.h"

namespace morvane::Framework {

void RegisterFrameworkLua(engine::lua::LuaState& state) {
  BindModuleHostLua(state);
  BindMacroDefinitionLua(state);
  BindDownloadsLua(state);
  BindSettingsLua(state);
}

}  // namespace morvane::Framework
