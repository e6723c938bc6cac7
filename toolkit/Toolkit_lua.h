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

// The static helpers: transforms and navigation, cameras, files, logging, texture cutting and the chat
// emoji table.
void OpenGoUtils(engine::lua::LuaState& state);
void OpenCameraUtils(engine::lua::LuaState& state);
void OpenFileUtils(engine::lua::LuaState& state);
void OpenLogUtils(engine::lua::LuaState& state);
void OpenTextureCutUtils(engine::lua::LuaState& state);
void OpenChatEmojiHelp(engine::lua::LuaState& state);
// All of the helpers above.
void OpenToolkitHelpers(engine::lua::LuaState& state);

}  // namespace Game
