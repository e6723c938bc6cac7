/*
 * Binds the follow list for scripts as Game.UIFollowUtils once the engine types are open; its
 * getters and the test reset are not bound.
 */
#include "engine/lua/EngineTypes.h"
#include "toolkit/Toolkit_lua.h"
#include "toolkit/UIFollowUtils.h"

namespace Game {

void OpenUIFollowUtils(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  state.Class<UIFollowUtils>("Game.UIFollowUtils")
      .Static("AddFollow", &UIFollowUtils::AddFollow)
      .Static("RemoveFollow", &UIFollowUtils::RemoveFollow)
      .Static("Update", &UIFollowUtils::Update)
      .Static("ClearAll", &UIFollowUtils::ClearAll)
      .Static("Init", &UIFollowUtils::Init);
}

}  // namespace Game
