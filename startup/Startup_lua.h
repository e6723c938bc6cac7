#pragma once
// Script bindings of the start-up parts whose members the scripts reach directly (the frame
// statistics module and the SDK bridge), and the installation of every layer's bindings: this
// layer is the top one, so it opens them all as one opener of the script runtime's client, and
// every new main state is bound before "Main.lua" runs.
#include "engine/lua/LuaState.h"

namespace morvane::Framework {
void OpenFrameManager(engine::lua::LuaState& state);
}  // namespace morvane::Framework

namespace Game {
void OpenSDKTool(engine::lua::LuaState& state);
// The script-facing loaders (loaders/Loaders_lua.cpp).
void OpenLocalLoader(engine::lua::LuaState& state);
void OpenImageLoader(engine::lua::LuaState& state);
void OpenSingleAssetLoader(engine::lua::LuaState& state);
void OpenAudioLoader(engine::lua::LuaState& state);
void OpenLoaders(engine::lua::LuaState& state);  // all four
}  // namespace Game

// The start screen (boot/Boot_lua.cpp).
void OpenAppStartUIControl(engine::lua::LuaState& state);

// Every layer's bindings, lowest layer first.
void OpenScriptBindings(engine::lua::LuaState& state);
// Adds OpenScriptBindings as an opener of the client; a second call replaces the first one's
// opener, so the bindings are never opened twice. Returns the opener's id.
int InstallScriptBindings();
