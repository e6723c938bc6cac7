/*
 * Opens the framework's four binding parts in order on one Lua state.
 */
#include "framework/Framework_lua.h"

namespace morvane::Framework {

void OpenFramework(engine::lua::LuaState& state) {
  OpenZFBase(state);
  OpenMacroDefinition(state);
  OpenHttpManager(state);
  OpenLocalSetting(state);
}

}  // namespace morvane::Framework
