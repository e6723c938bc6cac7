/*
 * Runs a particle system's clock and play state, finds its child systems and renderer, and gives
 * it a module set of its own before a change. Play, Pause, Stop and Simulate go through ForEach,
 * which treats this system first and then its descendants. Update scales the frame's step and
 * passes it to Advance, which wraps or ends the cycle.
 */
#include "engine/particles/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystemRenderer.h"

namespace engine {

namespace {
void CollectBelow(const Transform* t, std::vector<ParticleSystem*>& out) {
  for (int i = 0; i < t->childCount(); ++i) {
    const Transform* child = t->GetChild(i);
    for (auto* ps : child->gameObject()->GetComponents<ParticleSystem>()) out.push_back(ps);
    CollectBelow(child, out);
  }
}
}  // namespace

std::vector<ParticleSystem*> ParticleSystem::ChildSystems() const {
  std::vector<ParticleSystem*> out;
  if (gameObject()) CollectBelow(transform(), out);
  return out;
}

template <class Fn>
void ParticleSystem::ForEachChild(Fn&& fn) {
  // The list is complete before the first call of fn, and each handle is resolved just before its
  // use, so a system whose handle has become null by then is skipped.
  std::vector<Handle<ParticleSystem>> kids;
  for (auto* ps : ChildSystems()) kids.emplace_back(ps);
  for (auto& k : kids)
    if (auto* ps = k.get()) fn(*ps);
}

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
  fn(*this);
  if (withChildren && HasChildObjects()) ForEachChild(fn);
}

ParticleModules& ParticleSystem::edit() {
  // A set this system made for itself and still holds alone (not shared since, not kept by a
  // pack that restores systems with it) changes in place; any other is copied first.
  if (!ownsModules_ || modules_.use_count() != 1) {
    // A null modules_ has a use count of 0, so it also comes here, and modules() then supplies the
    // default set to copy.
    modules_ = std::make_shared<ParticleModules>(modules());
    ownsModules_ = true;
  }
  return const_cast<ParticleModules&>(*modules_);
}

ParticleSystemRenderer* ParticleSystem::FindRenderer() {
  if (!gameObject()) return nullptr;
  auto* r = gameObject()->GetComponent<ParticleSystemRenderer>();
  if (!r) r = gameObject()->AddComponent<ParticleSystemRenderer>();
  renderer_ = r;
  return r;
}

void ParticleSystem::Awake() {
  GetRenderer();
  if (modules().main.playOnAwake) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    // Tested before the flags change: a paused system does not count as stopped and resumes at its
    // present time.
    if (ps.isStopped()) ps.time_ = 0.0f;
    ps.playing_ = true;
    ps.paused_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = false;
    ps.paused_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& ps) {
    ps.playing_ = false;
    ps.paused_ = false;
    ps.time_ = 0.0f;
  });
}

void ParticleSystem::RestartChildren() {
  ForEachChild([](ParticleSystem& ps) { ps.RestartSelf(); });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart, bool fixedTimeStep) {
  ForEach(withChildren, [t, restart](ParticleSystem& ps) {
    if (restart) ps.time_ = 0.0f;
    ps.playing_ = false;
    ps.paused_ = true;
    ps.Advance(t);
  });
}

void ParticleSystem::Advance(float seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(seconds > 0.0f)) return;
  time_ += seconds;
  const MainModule& main = modules().main;
  const float d = main.duration;
  if (d > 0.0f && time_ >= d) {
    if (main.loop) {
      // With a duration of 5, a time of 12 becomes 2, so one step may span several cycles.
      time_ = std::fmod(time_, d);
    } else {
      time_ = d;
      // Simulate clears playing_ beforehand, so a system that reaches its end there stays paused.
      if (playing_) {
        playing_ = false;
        paused_ = false;
      }
    }
  }
}

void ParticleSystem::Update() {
  if (!playing_ || paused_) return;
  const MainModule& main = modules().main;
  const float dt = main.useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  Advance(dt * main.simulationSpeed);
}

}  // namespace engine
