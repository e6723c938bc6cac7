#pragma once
// Script bindings of the start-up parts whose members the scripts reach directly: the frame
// statistics module and the SDK bridge.
#include "engine/lua/LuaState.h"

namespace morvane::Framework {
void OpenFrameManager(engine::lua::LuaState& state);
}  // namespace morvane::Framework

namespace Game {
void OpenSDKTool(engine::lua::LuaState& state);
}  // namespace Game
