/*
 * Passes engine events on to script functions held by scene behaviours, and plays clips by integer
 * key. In the event behaviours an engine callback runs the held function through CallHeld, and
 * OnDestroy empties it. The clip player works from m_Clips: AddClipToStates creates a state and
 * gives out a key, PlayAnimation turns the key back into a name in m_CurrentMotion, and
 * PlayRealAnimation plays that name.
 */
#include "toolkit/behaviours/ScriptEventBehaviours.h"

#include "engine/animation/AnimationEvents.h"
#include "engine/content/RegistryTypes.h"
#include "engine/physics/Collider.h"
#include "toolkit/behaviours/HeldFunction.h"

namespace Game {

void AniEventBehaviour::Awake() {
  // The lambda captures this as a bare pointer, so the handler must not outlive the behaviour;
  // OnDestroy removes it through the same owner.
  engine::AnimationEvents::AddHandler(this, "AniEvent", [this](const engine::AnimationEvent& e) { AniEvent(e); });
}

void AniEventBehaviour::AniEvent(const engine::AnimationEvent& animationEvent) {
  // The float and int parameters are not passed on.
  CallHeld(callback, animationEvent.stringParameter, gameObject());
}

void AniEventBehaviour::OnDestroy() {
  engine::AnimationEvents::RemoveHandlers(this);
  callback = {};
}

void EnabledBehaviour::OnEnable() { CallHeld(onEnableCallback); }
void EnabledBehaviour::OnDisable() { CallHeld(onDisableCallback); }
void EnabledBehaviour::OnDestroy() {
  onDisableCallback = {};
  onEnableCallback = {};
}

void TriggerEnterBehaviour::OnTriggerEnter(engine::Collider* other) { CallHeld(callback, gameObject(), other); }
void TriggerEnterBehaviour::OnDestroy() { callback = {}; }

void TriggerExitBehaviour::OnTriggerExit(engine::Collider* other) { CallHeld(callback, gameObject(), other); }
void TriggerExitBehaviour::OnDestroy() { callback = {}; }

// Released here, so that the script registry does not keep one table per destroyed object.
void LuaBehaviour::OnDestroy() { table = {}; }

// Clips are matched by name, not by object: adding walk, run and walk again returns 1, 2 and 1,
// and a different clip with a known name does not replace the first.
int KeyedClipBehaviour::AddClipToStates(engine::AnimationClip* animationClip) {
  if (!animationClip) return 0;
  const std::string& name = animationClip->name();
  for (const auto& [clipName, key] : m_Clips)
    if (clipName == name) return key;
  if (!initialized()) Initialize();
  AddState(animationClip, name);
  // The key is computed before the list grows, so the first is 1 and 0 stays free to mean no clip.
  m_Clips.emplace_back(name, static_cast<int>(m_Clips.size()) + 1);
  return static_cast<int>(m_Clips.size());
}

bool KeyedClipBehaviour::HasClip(int key) const {
  for (const auto& entry : m_Clips)
    if (entry.second == key) return true;
  return false;
}

// An unknown key, 0 included, leaves the current motion as it is. The name is stored before the
// call because PlayRealAnimation reads the member.
void KeyedClipBehaviour::PlayAnimation(int key) {
  for (const auto& [name, k] : m_Clips) {
    if (k != key) continue;
    m_CurrentMotion = name;
    PlayRealAnimation(m_CurrentMotion);
    return;
  }
}

void KeyedClipBehaviour::PlayRealAnimation(const std::string& /*motion*/) {
  if (!initialized()) Initialize();
  // Default state and clip change only when the state exists and has a clip; Play is called with
  // the name either way.
  if (State* s = GetState(m_CurrentMotion); s && s->clip) {
    setDefaultStateName(m_CurrentMotion);
    clip = s->clip;
  }
  Play(m_CurrentMotion);
  // Set after Play, so both names are equal from here until m_CurrentMotion next changes.
  m_PreMotion = m_CurrentMotion;
  if (State* s = currentState())
    if (engine::Animator* a = animator()) s->speed = a->speed;
}

void KeyedClipBehaviour::Recycle() {
  // States are removed by the names in m_Clips, so this has to come before the list is cleared.
  // Keys given out earlier may later stand for other clips.
  for (const auto& entry : m_Clips) RemoveState(entry.first);
  setDefaultStateName("Default");
  m_Clips.clear();
}

namespace {
// Registers the types during static initialization; later calls stop at the check in the function.
const bool registered = (RegisterScriptEventBehaviourTypes(), true);
}  // namespace

void RegisterScriptEventBehaviourTypes() {
  (void)registered;
  using engine::TypeBuilder;
  // KeyedClipBehaviour is registered last, so finding it in both registries means that the whole
  // list has run. Keep it last when adding types.
  if (engine::TypeRegistry::Find("KeyedClipBehaviour") && engine::content::ContentTypes::Find("KeyedClipBehaviour"))
    return;
  TypeBuilder<AniEventBehaviour, engine::Behaviour>("AniEventBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<AniEventBehaviour>("AniEventBehaviour");
  TypeBuilder<EnabledBehaviour, engine::Behaviour>("EnabledBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<EnabledBehaviour>("EnabledBehaviour");
  TypeBuilder<TriggerEnterBehaviour, engine::Behaviour>("TriggerEnterBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<TriggerEnterBehaviour>("TriggerEnterBehaviour");
  TypeBuilder<TriggerExitBehaviour, engine::Behaviour>("TriggerExitBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<TriggerExitBehaviour>("TriggerExitBehaviour");
  TypeBuilder<LuaBehaviour, engine::Behaviour>("LuaBehaviour", "Behaviour").Register();
  engine::content::RegisterRegistryComponent<LuaBehaviour>("LuaBehaviour");
  TypeBuilder<ParamsBehaviour, engine::Behaviour>("ParamsBehaviour", "Behaviour")
      .Field("stringParams", &ParamsBehaviour::stringParams, "string[]")
      .Field("intParams", &ParamsBehaviour::intParams, "int[]")
      .Field("objParams", &ParamsBehaviour::objParams, "GameObject[]")
      .Field("materials", &ParamsBehaviour::materials, "Material[]")
      .Register();
  engine::content::RegisterRegistryComponent<ParamsBehaviour>("ParamsBehaviour");
  TypeBuilder<KeyedClipBehaviour, engine::Behaviour>("KeyedClipBehaviour", "Behaviour")
      .Field("m_CurrentMotion", &KeyedClipBehaviour::m_CurrentMotion)
      .Field("m_PreMotion", &KeyedClipBehaviour::m_PreMotion)
      .Register();
  engine::content::RegisterRegistryComponent<KeyedClipBehaviour>("KeyedClipBehaviour");
}

}  // namespace Game
