#pragma once
// Script bindings of the boot chain's screens and of the script-facing loaders.
namespace engine::lua {
class LuaState;
}

void BindStartScreenLua(engine::lua::LuaState& state);        // boot/Boot_lua.cpp
void BindLocalLoaderLua(engine::lua::LuaState& state);        // loaders/Loaders_lua.cpp
void BindImageLoaderLua(engine::lua::LuaState& state);        // loaders/Loaders_lua.cpp
void BindSingleAssetLoaderLua(engine::lua::LuaState& state);  // loaders/Loaders_lua.cpp
void BindAudioLoaderLua(engine::lua::LuaState& state);        // loaders/Loaders_lua.cpp
// All of the above.
void BindBootLua(engine::lua::LuaState& state);
