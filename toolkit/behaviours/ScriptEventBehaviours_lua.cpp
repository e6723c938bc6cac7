/*
 * Makes the event, parameter and clip behaviours usable from scripts. OpenScriptEventBehaviours
 * first opens the engine types and registers the behaviour types, then binds the classes to the
 * Lua state, and lastly registers each behaviour as a script component under its plain name,
 * without the Game prefix. The functions that scripts assign through these properties are the ones
 * the behaviours later call.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/lua/EngineTypes.h"
#include "engine/lua/ScriptComponents.h"
#include "engine/physics/Collider.h"
#include "toolkit/behaviours/Behaviours_lua.h"
#include "toolkit/behaviours/ScriptEventBehaviours.h"

namespace Game {

void OpenScriptEventBehaviours(engine::lua::LuaState& state) {
  engine::lua::OpenEngineTypes(state);
  RegisterScriptEventBehaviourTypes();
  // One member stands for the whole class: if isTrigger is already bound, the block is skipped and
  // enabled is not added either.
  if (!state.Binds<engine::Collider>("isTrigger")) {
    state.Class<engine::Collider, engine::Component>("engine.Collider")
        .Property("isTrigger", &engine::Collider::isTrigger)
        .Property("enabled", &engine::Collider::enabled, &engine::Collider::setEnabled);
  }
  if (!state.Binds<engine::AnimationClip>("Create")) {
    state.Class<engine::AnimationClip, engine::Object>("engine.AnimationClip")
        .Static("Create",
                [](std::string name, std::optional<float> length) {
                  // A script that leaves out the length gets a clip of length 1.
                  return engine::Object::New<engine::AnimationClip>(std::move(name), length.value_or(1.0f));
                })
        .Property("length", &engine::AnimationClip::length);
  }
  state.Class<AniEventBehaviour, engine::Behaviour>("Game.AniEventBehaviour")
      .Property("callback", &AniEventBehaviour::callback);
  state.Class<EnabledBehaviour, engine::Behaviour>("Game.EnabledBehaviour")
      .Property("onDisableCallback", &EnabledBehaviour::onDisableCallback)
      .Property("onEnableCallback", &EnabledBehaviour::onEnableCallback);
  state.Class<TriggerEnterBehaviour, engine::Behaviour>("Game.TriggerEnterBehaviour")
      .Property("callback", &TriggerEnterBehaviour::callback);
  state.Class<TriggerExitBehaviour, engine::Behaviour>("Game.TriggerExitBehaviour")
      .Property("callback", &TriggerExitBehaviour::callback);
  state.Class<LuaBehaviour, engine::Behaviour>("Game.LuaBehaviour").Property("table", &LuaBehaviour::table);
  // No properties are bound here: the four lists are registry fields, declared in
  // RegisterScriptEventBehaviourTypes.
  state.Class<ParamsBehaviour, engine::Behaviour>("Game.ParamsBehaviour");
  // AddClipToStates returns 0 for no clip, and 0 counts as true in Lua, so scripts must compare
  // the key with 0. PlayRealAnimation needs m_CurrentMotion to be set first, whatever argument the
  // script passes.
  state.Class<KeyedClipBehaviour, engine::Behaviour>("Game.KeyedClipBehaviour")
      .Method("AddClipToStates", &KeyedClipBehaviour::AddClipToStates)
      .Method("HasClip", &KeyedClipBehaviour::HasClip)
      .Method("PlayAnimation", &KeyedClipBehaviour::PlayAnimation)
      .Method("PlayRealAnimation", &KeyedClipBehaviour::PlayRealAnimation)
      .Method("Recycle", &KeyedClipBehaviour::Recycle);
  engine::lua::ScriptComponents::Register<AniEventBehaviour>("AniEventBehaviour");
  engine::lua::ScriptComponents::Register<EnabledBehaviour>("EnabledBehaviour");
  engine::lua::ScriptComponents::Register<TriggerEnterBehaviour>("TriggerEnterBehaviour");
  engine::lua::ScriptComponents::Register<TriggerExitBehaviour>("TriggerExitBehaviour");
  engine::lua::ScriptComponents::Register<LuaBehaviour>("LuaBehaviour");
  engine::lua::ScriptComponents::Register<ParamsBehaviour>("ParamsBehaviour");
  engine::lua::ScriptComponents::Register<KeyedClipBehaviour>("KeyedClipBehaviour");
}

}  // namespace Game
