#pragma once
// The script side of the assets layer: the classes and members the scripts reach, bound into a
// Lua state. Each binding file beside its classes provides one of the functions below;
// RegisterAssetsLua calls them all. The framework layer's bindings must be in the state first.
namespace engine::lua {
class LuaState;
}

void RegisterAssetsLua(engine::lua::LuaState& state);

void BindAssetsActionLua(engine::lua::LuaState& state);  // steps/AssetsAction_lua.cpp
void BindAppVersionLua(engine::lua::LuaState& state);    // version/AppVersion_lua.cpp
