#pragma once
// Script bindings of the per-frame lists and the world-to-UI placement (every member of theirs
// is reachable from scripts, the ticks and the clearing included).
#include "engine/lua/LuaState.h"

namespace Game {

void OpenDoMoveUtils(engine::lua::LuaState& state);
void OpenDoRotateUtils(engine::lua::LuaState& state);
void OpenUIFollowUtils(engine::lua::LuaState& state);
void OpenUIUtils(engine::lua::LuaState& state);
// All of the above, with the engine classes they take.
void OpenToolkitLists(engine::lua::LuaState& state);

}  // namespace Game
