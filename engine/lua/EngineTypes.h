#pragma once
// The engine classes that the system's script-facing members take and hand out (objects, game
// objects, components, transforms, behaviours, cameras, UI objects), bound under "engine." with
// a few basic members. Every part that binds members taking such objects opens these first; a
// state that has them already is left as it is, so a fuller binding opened earlier wins.
#include "engine/lua/LuaState.h"

namespace engine::lua {

void OpenEngineTypes(LuaState& state);

}  // namespace engine::lua
