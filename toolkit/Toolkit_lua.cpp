/*
 * Opens the six static helper bindings on one Lua state, GoUtils first.
 */
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenToolkitHelpers(engine::lua::LuaState& state) {
  OpenGoUtils(state);
  OpenCameraUtils(state);
  OpenFileUtils(state);
  OpenLogUtils(state);
  OpenTextureCutUtils(state);
  OpenChatEmojiHelp(state);
}

}  // namespace Game
