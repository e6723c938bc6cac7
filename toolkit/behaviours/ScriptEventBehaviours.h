#pragma once
// Behaviours that connect scene objects to the scripts: engine events passed to a script
// function (animation events, enabling, trigger contacts), data carried for the scripts, and a
// clip player that plays animation clips by small integer keys. Held functions and the table are
// released when the behaviour is destroyed.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipStateAnimation.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Material.h"
#include "engine/lua/LuaState.h"

namespace engine {
class Collider;
}

namespace Game {

class AniEventBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction callback;
  // The handler of "AniEvent" events: callback(stringParameter, gameObject).
  void AniEvent(const engine::AnimationEvent& animationEvent);
  void Awake() override;
  void OnDestroy() override;
};

class EnabledBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction onDisableCallback;
  engine::lua::LuaFunction onEnableCallback;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

class TriggerEnterBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction callback;  // (gameObject, other collider)
  void OnTriggerEnter(engine::Collider* other) override;
  void OnDestroy() override;
};

class TriggerExitBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaFunction callback;  // (gameObject, other collider)
  void OnTriggerExit(engine::Collider* other) override;
  void OnDestroy() override;
};

class LuaBehaviour : public engine::Behaviour {
 public:
  engine::lua::LuaTable table;
  void OnDestroy() override;
};

class ParamsBehaviour : public engine::Behaviour {
 public:
  std::vector<std::string> stringParams;
  std::vector<int32_t> intParams;
  std::vector<engine::Handle<engine::GameObject>> objParams;
  std::vector<engine::Handle<engine::Material>> materials;
};

class KeyedClipBehaviour : public engine::ClipStateAnimation {
 public:
  std::string m_CurrentMotion;
  // Clip name to its 1-based key, in registration order.
  std::vector<std::pair<std::string, int>> m_Clips;
  std::string m_PreMotion;

  // The clip's key: its existing one, or the next (number of entries + 1). 0 for no clip.
  int AddClipToStates(engine::AnimationClip* animationClip);
  bool HasClip(int key) const;
  void PlayAnimation(int key);
  // Plays m_CurrentMotion (the argument is not consulted).
  virtual void PlayRealAnimation(const std::string& motion);
  // Forgets every registered clip; keys start again at 1.
  void Recycle();
};

void RegisterScriptEventBehaviourTypes();

}  // namespace Game
