#include "engine/lua/EngineTypes.h"
#include "toolkit/Toolkit_lua.h"
#include "toolkit/UIUtils.h"

namespace Game {

using Comp = std::shared_ptr<engine::ui::UIComponent>;

void OpenUIUtils(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  state.Class<UIUtils>("Game.UIUtils")
      .Static("Init", &UIUtils::Init)
      // Overloads by argument count: a target and a height, a world point, a point and a camera.
      .Static("UIFollow", static_cast<void (*)(const Comp&, engine::Transform*, float)>(&UIUtils::UIFollow))
      .Static("UIFollow", static_cast<void (*)(const Comp&, float, float, float)>(&UIUtils::UIFollow))
      .Static("UIFollow",
              static_cast<void (*)(const Comp&, float, float, float, engine::Camera*)>(&UIUtils::UIFollow))
      // Its body is empty: the path is not even read.
      .Static("DoPath", [](engine::Transform*, engine::lua::LuaRef, float) {});
}

}  // namespace Game
