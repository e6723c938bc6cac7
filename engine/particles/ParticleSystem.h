#pragma once
// A particle system: the main module and every optional module as plain records (one set
// shared by the systems restored from one record, copied on change), and the play state. The
// stand-in does not spawn particles; it keeps the modules as set and the system's clock: a
// playing, unpaused system advances `time` by each frame's time step (unscaled when the main
// module says so, times its simulation speed), looping over the duration or stopping at its
// end. Adding one to an active game object also gives the object a ParticleSystemRenderer when
// it has none (GetRenderer does so for an inactive one).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleModules.h"

namespace engine {

class ParticleSystemRenderer;

class ParticleSystem final : public Behaviour {
 public:
  // The system's modules, read only. A restored system shares them with the other systems
  // restored from the same record.
  const ParticleModules& modules() const { return modules_ ? *modules_ : *DefaultParticleModules(); }
  // The modules to change: a system that shares its set takes a copy of its own first. The
  // reference lasts until the system's modules are replaced (a restore, `setModules`).
  ParticleModules& edit();
  const std::shared_ptr<const ParticleModules>& sharedModules() const {
    return modules_ ? modules_ : DefaultParticleModules();
  }
  void setModules(std::shared_ptr<const ParticleModules> modules) {
    if (!modules) return;
    modules_ = std::move(modules);
    ownsModules_ = false;
  }

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const { return playing_ && !paused_; }
  // Seconds into the current cycle.
  float time() const { return time_; }
  void setTime(float t) { time_ = t; }

  // Starts (or resumes) the system; a stopped system starts from time 0.
  void Play(bool withChildren = true);
  // Holds the system where it is.
  void Pause(bool withChildren = true);
  // Stops the system and rewinds it to time 0.
  void Stop(bool withChildren = true);
  // Stop and then Play in one walk: the system (and its child systems) play from time 0.
  void Restart(bool withChildren = true) {
    RestartSelf();
    if (withChildren && HasChildObjects()) RestartChildren();
  }
  // Advances by `t` seconds at once (from 0 when `restart`) and leaves the system paused.
  void Simulate(float t, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);

  // The systems of this object's descendants (not this one), depth first.
  std::vector<ParticleSystem*> ChildSystems() const;

  // The renderer of the system's object, added when the object has none.
  ParticleSystemRenderer* GetRenderer() {
    if (auto* r = renderer_.get()) return r;
    return FindRenderer();
  }

  void Awake() override;
  void Update() override;

 private:
  void Advance(float seconds);
  ParticleSystemRenderer* FindRenderer();
  // Most systems have no child objects: then there is no walk and no list.
  bool HasChildObjects() const { return gameObject() && transform()->childCount() > 0; }
  void RestartSelf() {
    playing_ = true;
    paused_ = false;
    time_ = 0.0f;
  }
  void RestartChildren();
  template <class Fn>
  void ForEach(bool withChildren, Fn&& fn);
  template <class Fn>
  void ForEachChild(Fn&& fn);

  // None while the system has the default set: fresh systems, made by the thousand, then
  // touch no shared reference count until they are given a set.
  std::shared_ptr<const ParticleModules> modules_;
  Handle<ParticleSystemRenderer> renderer_;
  bool ownsModules_ = false;  // modules_ was made by edit(), so it is not const
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
};

}  // namespace engine
