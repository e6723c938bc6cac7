/*
 * Plays one of several named states, each with its own clip, speed and clock. Initialize does its
 * work once, on first enable or when called, and sets up the animator and the default state; Play
 * then chooses the current state and Update moves that state's clock alone. The current state is
 * remembered by name and looked up on each use, so a removed state leaves no dangling pointer
 * here.
 */
#include "engine/animation/ClipStateAnimation.h"

#include <algorithm>

#include "engine/animation/AnimationEvents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

void ClipStateAnimation::Initialize() {
  if (initialized_) return;
  // Set before the work, so a call that comes back in during the steps below returns at once.
  initialized_ = true;
  if (GameObject* go = gameObject()) {
    Animator* a = go->GetComponent<Animator>();
    animator_ = a ? a : go->AddComponent<Animator>();
  }
  if (AnimationClip* c = clip.get()) AddState(c, defaultStateName_);
  if (playAutomatically && clip) Play(defaultStateName_);
}

void ClipStateAnimation::AddState(AnimationClip* stateClip, std::string name) {
  if (State* s = GetState(name)) {
    // Only the clip is replaced; the state keeps its speed and its clock.
    s->clip = stateClip;
    return;
  }
  auto s = std::make_unique<State>();
  s->name = std::move(name);
  s->clip = stateClip;
  states_.push_back(std::move(s));
}

void ClipStateAnimation::RemoveState(std::string_view name) {
  std::erase_if(states_, [name](const std::unique_ptr<State>& s) { return s->name == name; });
  if (current_ == name) current_.clear();
}

ClipStateAnimation::State* ClipStateAnimation::GetState(std::string_view name) {
  for (auto& s : states_)
    if (s->name == name) return s.get();
  return nullptr;
}

bool ClipStateAnimation::Play(std::string_view stateName) {
  State* s = GetState(stateName);
  if (!s) return false;
  s->time = 0;
  current_ = s->name;
  return true;
}

void ClipStateAnimation::OnEnable() { Initialize(); }

void ClipStateAnimation::Update() {
  State* s = currentState();
  if (!s) return;
  AnimationClip* c = s->clip.get();
  float dt = Time::deltaTime() * s->speed;
  if (!c || !(dt > 0)) return;
  const float from = s->time;
  s->time += dt;
  const float to = s->time;
  // The clock of a clip that does not loop runs on past its end. With length 1 and from at 1.2 the
  // window is (1.2, 1], which is empty, so nothing is sent twice.
  AnimationEvents::SendBetween(gameObject(), *c, from, c->loop ? to : std::min(to, c->length));
}

}  // namespace engine
