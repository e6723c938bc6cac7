#pragma once
// Animation clips as the engine keeps them for the players below: a length, a looping switch
// and the clip's events. The stand-in moves no bones; players keep the clip's clock and deliver
// its events.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// An event placed in a clip: the handler's function name and its three parameters.
struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

class AnimationClip final : public Object {
 public:
  AnimationClip() = default;
  explicit AnimationClip(std::string name, float length = 1.0f) : Object(std::move(name)), length(length) {}
  float length = 1.0f;
  bool loop = false;
  std::vector<AnimationEvent> events;
};

class RuntimeAnimatorController final : public Object {
 public:
  RuntimeAnimatorController() = default;
  explicit RuntimeAnimatorController(std::string name) : Object(std::move(name)) {}
  // The clips of the controller; the first is the base layer's state.
  std::vector<Handle<AnimationClip>> animationClips;
};

}  // namespace engine
