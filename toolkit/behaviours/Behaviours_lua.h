#pragma once
// Script bindings of the scene-object behaviours that scripts add and drive; each opener also
// enters its behaviours among the components scripts may add by name.
#include "engine/lua/LuaState.h"

namespace Game {

void OpenFlightBehaviours(engine::lua::LuaState& state);
void OpenOrbitBehaviours(engine::lua::LuaState& state);
void OpenEffectBehaviours(engine::lua::LuaState& state);
void OpenScriptEventBehaviours(engine::lua::LuaState& state);
void OpenPresentationBehaviours(engine::lua::LuaState& state);
// All of the above.
void OpenBehaviours(engine::lua::LuaState& state);

}  // namespace Game
