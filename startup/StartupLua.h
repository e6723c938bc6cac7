#pragma once
// The script side of the whole system. Each layer binds its own classes (RegisterFrameworkLua,
// RegisterAssetsLua, RegisterStartupLua); this layer, the top one, installs them all as one
// opener of the script runtime's client, so every new main state is bound before "Main.lua"
// runs.
namespace engine::lua {
class LuaState;
}

// This layer's classes (the framework's and the assets layer's must be in the state first).
void RegisterStartupLua(engine::lua::LuaState& state);
void BindSDKToolLua(engine::lua::LuaState& state);       // SDKTool_lua.cpp
void BindFrameManagerLua(engine::lua::LuaState& state);  // FrameManager_lua.cpp

// Every layer, lowest first.
void RegisterAllLua(engine::lua::LuaState& state);
// Adds RegisterAllLua as an opener of the client; a second call replaces the first one's
// opener, so the bindings are never installed twice. Returns the opener's id.
int InstallScriptBindings();
