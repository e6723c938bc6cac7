/*
 * Opens three of the effect behaviours for scripts: the recycler with its callback, the speed
 * behaviour with SetSpeed, and the unscaled-time one without members of its own. The types are
 * registered before the classes are bound, and the last calls enter the names by which scripts add
 * them.
 */
#include "engine/lua/EngineTypes.h"
#include "engine/lua/ScriptComponents.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/EffectBehaviours.h"

namespace Game {

void OpenEffectBehaviours(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  RegisterEffectBehaviourTypes();
  state.Class<ParticleRecycleBehaviour, engine::Behaviour>("Game.ParticleRecycleBehaviour")
      .Property("callback", &ParticleRecycleBehaviour::callback);
  state.Class<ParticleSpeedBehaviour, engine::Behaviour>("Game.ParticleSpeedBehaviour")
      .Method("SetSpeed", &ParticleSpeedBehaviour::SetSpeed);
  state.Class<ParticleUnScaleTimeBehaviour, engine::Behaviour>("Game.ParticleUnScaleTimeBehaviour");
  engine::lua::ScriptComponents::Register<ParticleRecycleBehaviour>("ParticleRecycleBehaviour");
  engine::lua::ScriptComponents::Register<ParticleSpeedBehaviour>("ParticleSpeedBehaviour");
  engine::lua::ScriptComponents::Register<ParticleUnScaleTimeBehaviour>("ParticleUnScaleTimeBehaviour");
}

}  // namespace Game
