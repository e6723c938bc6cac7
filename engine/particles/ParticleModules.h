#pragma once
// Every module of a particle system in one record. Systems restored from the same packed record
// hold one shared, immutable copy of it (thousands of systems made from a few hundred effects
// keep a few hundred module sets, not thousands of 4 KB ones); a system whose modules are
// changed first takes a copy of its own (ParticleSystem::edit).
#include <memory>

#include "engine/particles/ParticleSystemModules.h"

namespace engine {

struct ParticleModules {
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
};

// The modules of a freshly added system: one shared set, never changed (made non-const, as every
// set is, so that ParticleSystem::edit may change a set it owns in place). It is made out of
// line, which keeps the lookup small enough to be inlined wherever a system's set is compared
// with it (every restore does).
const std::shared_ptr<const ParticleModules>& MakeDefaultParticleModules();
inline const std::shared_ptr<const ParticleModules>& DefaultParticleModules() {
  static const std::shared_ptr<const ParticleModules>& modules = MakeDefaultParticleModules();
  return modules;
}

}  // namespace engine
