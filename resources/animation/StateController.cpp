#include "resources/animation/StateController.h"

#include <algorithm>
#include <cmath>

#include "resources/animation/BakedAnimator.h"

namespace morvane::Animation {

int StateController::IndexClip(std::string_view name) const {
  for (std::size_t i = 0; i < clipCount(); ++i)
    if (const BaseClip* c = clipAt(i); c && c->name == name) return static_cast<int>(i);
  return -1;
}

bool StateController::Play(std::string_view name) {
  currentState = IndexClip(name);
  if (currentState < 0) return false;
  curFrame = -1;
  _time = 0.0f;
  return true;
}

void StateController::Execute(float delta, bool cull) {
  if (!ValidState(currentState)) return;  // no state (a failed Play, or data without it)
  const int from = currentState;
  const AnimStateEx s = states[static_cast<std::size_t>(from)];
  _time += s.speed * delta;
  if (_time > s.length) {
    if (s.next < 0 && s.looped()) {
      _time = s.length > 0.0f ? std::fmod(_time, s.length) : 0.0f;
    } else if (s.next < 0) {
      if (animator) animator->EndState(false);
    } else {
      if (animator) animator->EndState(true);
      // The successor as the data has it after the event (a handler may have changed things).
      const int next = ValidState(from) ? states[static_cast<std::size_t>(from)].next : s.next;
      currentState = next;
      if (!ValidState(next)) return;
      const AnimStateEx& n = states[static_cast<std::size_t>(next)];
      const float carried = s.speed != 0.0f ? (_time - s.length) / s.speed * n.speed : 0.0f;
      _time = carried + (s.offset + s.duration);
    }
  }
  if (cull || !ValidState(currentState)) return;
  const AnimStateEx& c = states[static_cast<std::size_t>(currentState)];
  if (c.next >= 0 && ValidState(c.next) && _time > c.length - c.duration) {
    const float d = _time - (c.length - c.duration);
    // A cross-fade of no length is complete at once; a negative length cannot leave [0, 1].
    float weight = 1.0f;
    if (c.duration > 0.0f) weight = d / c.duration;
    if (c.duration < 0.0f) weight = std::clamp(d / c.duration, 0.0f, 1.0f);
    BlendMotion(currentState, _time, c.next, d + c.offset, weight);
  } else {
    SoloMotion(currentState, _time);
  }
  if (animator) animator->Apply();
}

}  // namespace morvane::Animation
