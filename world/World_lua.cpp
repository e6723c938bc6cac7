/*
 * Opens the script bindings of the world layer, one set after another.
 */
#include "world/World_lua.h"

namespace ZRender {

void OpenWorld(engine::lua::LuaState& state) {
  OpenZSceneMgr(state);
  OpenZRenderModule(state);
  OpenCustomRender(state);
  OpenBoneMeshRender(state);
}

}  // namespace ZRender
