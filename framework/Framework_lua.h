#pragma once
// Script bindings of the framework layer: the classes and members the scripts reach. Each
// binding file beside its classes opens one part; OpenFramework opens them all, base classes
// first. Opening a part twice adds nothing new.
#include "engine/lua/LuaState.h"

namespace morvane::Framework {

void OpenZFBase(engine::lua::LuaState& state);           // core/ZFBase_lua.cpp: ZFBase, IMission
void OpenMacroDefinition(engine::lua::LuaState& state);  // core/MacroDefinition_lua.cpp
void OpenHttpManager(engine::lua::LuaState& state);      // net/HttpManager_lua.cpp
void OpenLocalSetting(engine::lua::LuaState& state);     // settings/LocalSetting_lua.cpp
void OpenFramework(engine::lua::LuaState& state);

}  // namespace morvane::Framework
