/*
 * Opens the engine classes first, then registers the look-at helpers for scripts as static
 * functions, the per-frame Update and ClearAll among them.
 */
#include "engine/lua/EngineTypes.h"
#include "toolkit/DoRotateUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace Game {

void OpenDoRotateUtils(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  state.Class<DoRotateUtils>("Game.DoRotateUtils")
      .Static("AddLookAt", &DoRotateUtils::AddLookAt)
      .Static("AddLookAtDirection", &DoRotateUtils::AddLookAtDirection)
      .Static("RemoveLookAt", &DoRotateUtils::RemoveLookAt)
      .Static("Update", &DoRotateUtils::Update)
      .Static("ClearAll", &DoRotateUtils::ClearAll);
}

}  // namespace Game
