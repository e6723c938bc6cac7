#pragma once
// The script side of the framework layer: the classes and members the scripts reach, bound into
// a Lua state. Each binding file beside its classes provides one of the functions below;
// RegisterFrameworkLua calls them all, base classes first.
namespace engine::lua {
class LuaState;
}

namespace morvane::Framework {

void RegisterFrameworkLua(engine::lua::LuaState& state);

void BindModuleHostLua(engine::lua::LuaState& state);    // core/ZFBase_lua.cpp: ZFBase, IMission
void BindMacroDefinitionLua(engine::lua::LuaState& state);  // core/MacroDefinition_lua.cpp
void BindDownloadsLua(engine::lua::LuaState& state);     // net/HttpManager_lua.cpp
void BindSettingsLua(engine::lua::LuaState& state);      // settings/LocalSetting_lua.cpp

}  // namespace morvane::Framework
