#pragma once
// A particle system: the main module and every optional module as plain records, and the
// play state. The stand-in does not spawn particles; it keeps the modules as set and the
// system's clock: a playing, unpaused system advances `time` by each frame's time step
// (unscaled when the main module says so, times its simulation speed), looping over the
// duration or stopping at its end. Adding one to an active game object also gives the object a
// ParticleSystemRenderer when it has none (GetRenderer does so for an inactive one).
#include <vector>

#include "engine/core/Component.h"
#include "engine/particles/ParticleSystemModules.h"

namespace engine {

class ParticleSystemRenderer;

class ParticleSystem final : public Behaviour {
 public:
  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  VelocityOverLifetimeModule velocityOverLifetime;
  LimitVelocityOverLifetimeModule limitVelocityOverLifetime;
  InheritVelocityModule inheritVelocity;
  LifetimeByEmitterSpeedModule lifetimeByEmitterSpeed;
  ForceOverLifetimeModule forceOverLifetime;
  ColorOverLifetimeModule colorOverLifetime;
  ColorBySpeedModule colorBySpeed;
  SizeOverLifetimeModule sizeOverLifetime;
  SizeBySpeedModule sizeBySpeed;
  RotationOverLifetimeModule rotationOverLifetime;
  RotationBySpeedModule rotationBySpeed;
  ExternalForcesModule externalForces;
  NoiseModule noise;
  CollisionModule collision;
  TextureSheetAnimationModule textureSheetAnimation;
  LightsModule lights;
  TrailModule trails;
  CustomDataModule customData;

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
  // Advances by `t` seconds at once (from 0 when `restart`) and leaves the system paused.
  void Simulate(float t, bool withChildren = true, bool restart = true, bool fixedTimeStep = true);

  // The systems of this object's descendants (not this one), depth first.
  std::vector<ParticleSystem*> ChildSystems() const;

  // The renderer of the system's object, added when the object has none.
  ParticleSystemRenderer* GetRenderer();

  void Awake() override;
  void Update() override;

 private:
  void Advance(float seconds);
  template <class Fn>
  void ForEach(bool withChildren, Fn&& fn);

  Handle<ParticleSystemRenderer> renderer_;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0.0f;
};

}  // namespace engine
