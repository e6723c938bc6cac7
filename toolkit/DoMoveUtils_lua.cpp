/*
 * Registers the move list with a Lua state, and offers one call that opens all four toolkit list
 * modules.
 */
#include "engine/lua/EngineTypes.h"
#include "toolkit/DoMoveUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenDoMoveUtils(engine::lua::LuaState& state) {
  // The engine types go first, since AddMove takes a Transform from the script.
  engine::lua::OpenEngineTypes(state);
  state.Class<DoMoveUtils>("Game.DoMoveUtils")
      .Static("AddMove", &DoMoveUtils::AddMove)
      .Static("RemoveMove", &DoMoveUtils::RemoveMove)
      .Static("Update", &DoMoveUtils::Update)
      .Static("ClearAll", &DoMoveUtils::ClearAll);
}

void OpenToolkitLists(engine::lua::LuaState& state) {
  OpenDoMoveUtils(state);
  OpenDoRotateUtils(state);
  OpenUIFollowUtils(state);
  OpenUIUtils(state);
}

}  // namespace Game
