#pragma once
// A clip-by-state player over an animator: states named after their clips, each with a speed;
// a default clip played under the default state name; play by state name. It initialises
// itself (the default state from `clip`, the animator of its object, added when there is none)
// when first enabled, or when asked. The current state's clock advances each update by the
// frame time × its speed, delivering the events of its clip it passes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"

namespace engine {

class ClipStateAnimation : public Behaviour {
 public:
  struct State {
    std::string name;
    Handle<AnimationClip> clip;
    float speed = 1.0f;
    float time = 0;
  };

  // The default clip.
  Handle<AnimationClip> clip;
  bool playAutomatically = true;

  const std::string& defaultStateName() const { return defaultStateName_; }
  void setDefaultStateName(std::string name) { defaultStateName_ = std::move(name); }
  bool initialized() const { return initialized_; }
  void Initialize();

  // A state named `name` playing `clip`; an existing state of that name gets the clip.
  void AddState(AnimationClip* stateClip, std::string name);
  void RemoveState(std::string_view name);
  // Null when there is none; valid until states are added or removed.
  State* GetState(std::string_view name);
  // False when there is no such state.
  bool Play(std::string_view stateName);
  bool Play() { return Play(defaultStateName_); }
  // Null before the first Play.
  State* currentState() { return GetState(current_); }
  const std::string& currentStateName() const { return current_; }
  Animator* animator() const { return animator_.get(); }
  std::size_t stateCount() const { return states_.size(); }

  void OnEnable() override;
  void Update() override;

 private:
  std::vector<std::unique_ptr<State>> states_;
  std::string defaultStateName_ = "Default";
  std::string current_;
  Handle<Animator> animator_;
  bool initialized_ = false;
};

}  // namespace engine
