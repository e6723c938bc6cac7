/*
 * Opens the five families of behaviours for scripts in one call, one after another.
 */
#include "toolkit/behaviours/Behaviours_lua.h"

namespace Game {

void OpenBehaviours(engine::lua::LuaState& state) {
  OpenFlightBehaviours(state);
  OpenOrbitBehaviours(state);
  OpenEffectBehaviours(state);
  OpenScriptEventBehaviours(state);
  OpenPresentationBehaviours(state);
}

}  // namespace Game
