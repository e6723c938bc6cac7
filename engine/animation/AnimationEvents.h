#pragma once
// Delivery of animation events by function name: behaviours register a handler for a name, and
// a player that passes an event of its clip sends it to the handlers of live, enabled behaviours
// on its own object with that name. Each handler is guarded. Main thread only.
#include <functional>
#include <string>

#include "engine/animation/AnimationClip.h"

namespace engine {

class Behaviour;
class GameObject;

class AnimationEvents {
 public:
  using Handler = std::function<void(const AnimationEvent&)>;
  static void AddHandler(Behaviour* owner, std::string functionName, Handler handler);
  static void RemoveHandlers(const Behaviour* owner);
  // How many handlers took the event.
  static int Send(GameObject* target, const AnimationEvent& event);
  // Sends the events of `clip` whose time lies in (from, to] of the clip's own time.
  static void SendBetween(GameObject* target, const AnimationClip& clip, float from, float to);
  static void ResetForTests();
};

}  // namespace engine
