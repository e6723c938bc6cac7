/*
 * Advances a clock in seconds over the controller's first clip and sends the clip's events that
 * each step passes. Update adds to the clock, Play sets it and the state query divides it by the
 * clip length. The clock is not wrapped for a looping clip, so normalised time grows past 1 and
 * Update cuts the passed span into cycles itself.
 */
#include "engine/animation/Animator.h"

#include <cmath>

#include "engine/animation/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

const AnimationClip* BaseClip(const Animator& a) {
  const RuntimeAnimatorController* c = a.runtimeAnimatorController.get();
  if (!c || c->animationClips.empty()) return nullptr;
  return c->animationClips.front().get();
}

}  // namespace

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
  AnimatorStateInfo info;
  const AnimationClip* clip = BaseClip(*this);
  if (layerIndex != 0 || !clip) return info;
  info.length = clip->length;
  info.normalizedTime = clip->length > 0 ? time_ / clip->length : 1.0f;
  return info;
}

void Animator::Play(float normalizedTime) {
  const AnimationClip* clip = BaseClip(*this);
  time_ = clip ? normalizedTime * clip->length : 0;
}

void Animator::Update() {
  const AnimationClip* clip = BaseClip(*this);
  if (!clip) return;
  float dt = (updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()) * speed;
  // Phrased as a negation so that NaN stops here too, along with a paused or negative step.
  if (!(dt > 0)) return;
  const float from = time_;
  time_ += dt;
  if (clip->length <= 0) return;
  // Events of the cycles passed, in the clip's own time.
  float a = from, b = time_;
  if (!clip->loop) {
    AnimationEvents::SendBetween(gameObject(), *clip, a, b);
    return;
  }
  const float len = clip->length;
  int guard = 0;
  // With length 2, a step from 1.5 to 4.5 sends (1.5, 2], (0, 2] and (0, 0.5]. The guard ends the
  // loop after 64 cycles, so a huge step cannot hold up the frame.
  while (b > a && guard++ < 64) {
    float cycleStart = std::floor(a / len) * len;
    float end = std::min(b, cycleStart + len);
    AnimationEvents::SendBetween(gameObject(), *clip, a - cycleStart, end - cycleStart);
    a = end;
  }
}

}  // namespace engine
