#include "engine/lua/EngineTypes.h"
#include "engine/lua/ScriptComponents.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/PresentationBehaviours.h"

namespace Game {

void OpenPresentationBehaviours(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  RegisterPresentationBehaviourTypes();
  // The six rim values are registry fields, so scripts read and write them by name.
  state.Class<RimBehaviour, engine::Behaviour>("Game.RimBehaviour");
  engine::lua::ScriptComponents::Register<RimBehaviour>("RimBehaviour");
}

}  // namespace Game
