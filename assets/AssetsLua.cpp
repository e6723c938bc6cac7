/*
 * Adds the asset action and app version bindings to one state.
 */
#include "assets/AssetsLua.h"

void RegisterAssetsLua(engine::lua::LuaState& state) {
  BindAssetsActionLua(state);
  BindAppVersionLua(state);
}
