// Module records from the main record to size over lifetime.
#include "resources/particles/ParticlePack.h"
#include "resources/particles/ModuleRecordReads.h"

namespace ZFramework::Data {

using namespace engine;

using namespace ModuleRecordReads;

void ParticlePack::ReadMain(ParticleSystem& ps) {
  MainModule& m = ps.main;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  Put(m.simulationSpace, static_cast<ParticleSystemSimulationSpace>(M(f, 0)));
  Put(m.scalingMode, static_cast<ParticleSystemScalingMode>(M(f, 2)));
  Put(m.emitterVelocityMode, static_cast<ParticleSystemEmitterVelocityMode>(M(f, 4)));
  Put(m.stopAction, static_cast<ParticleSystemStopAction>(M(f, 6)));
  Put(m.cullingMode, static_cast<ParticleSystemCullingMode>(M(mode, 0)));
  Put(m.ringBufferMode, static_cast<ParticleSystemRingBufferMode>(M(mode, 2)));
  if (F(f, 8)) Put(m.loop, true);
  if (F(f, 9)) Put(m.prewarm, true);
  if (F(f, 10)) Put(m.startSize3D, true);
  if (F(f, 11)) Put(m.startRotation3D, true);
  if (F(f, 12)) Put(m.useUnscaledTime, true);
  if (F(f, 13)) Put(m.playOnAwake, true);
  if (F(f, 14)) Put(m.duration, mfs.ReadFloat());
  if (F(f, 15)) ReadCurveInto(m.startDelay, M(mode, 4));
  if (F(f, 16)) ReadCurveInto(m.startLifetime, M(mode, 6));
  if (F(f, 17)) ReadCurveInto(m.startSpeed, M(mode, 8));
  if (F(f, 10)) {
    if (F(f, 18)) ReadCurveInto(m.startSizeX, M(mode, 10));
    if (F(f, 19)) ReadCurveInto(m.startSizeY, M(mode, 12));
    if (F(f, 20)) ReadCurveInto(m.startSizeZ, M(mode, 14));
  } else if (F(f, 18)) {
    ReadCurveInto(m.startSizeX, M(mode, 10));
  }
  if (F(f, 11)) {
    if (F(f, 21)) ReadCurveInto(m.startRotationX, M(mode, 16));
    if (F(f, 22)) ReadCurveInto(m.startRotationY, M(mode, 18));
    if (F(f, 23)) ReadCurveInto(m.startRotationZ, M(mode, 20));
  } else if (F(f, 21)) {
    ReadCurveInto(m.startRotationZ, M(mode, 16));
  }
  if (F(f, 24)) Put(m.flipRotation, mfs.ReadFloat());
  if (F(f, 25)) ReadCurveInto(m.gravityModifier, M(mode, 22));
  ReadGradientInto(m.startColor);
  if (F(f, 26)) Put(m.simulationSpeed, mfs.ReadFloat());
  if (F(f, 27)) Put(m.maxParticles, mfs.ReadUInt16());
  if (F(f, 28) && M(mode, 2) == 2) Put(m.ringBufferLoopRange, ReadVector2(mfs));
}

void ParticlePack::ReadEmission(ParticleSystem& ps) {
  EmissionModule& m = ps.emission;
  const uint32_t f = mfs.ReadByte();
  if (F(f, 4)) ReadCurveInto(m.rateOverTime, M(f, 0));
  if (F(f, 5)) ReadCurveInto(m.rateOverDistance, M(f, 2));
  if (F(f, 6)) AssignShared(m.bursts, ReadBurst(F(f, 7) ? mfs.ReadUInt16() : 0));
  Put(m.enabled, true);
}

void ParticlePack::ReadShap(ParticleSystem& ps) {
  ShapeModule& m = ps.shape;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  const uint32_t mode = static_cast<uint16_t>(mfs.ReadInt16());
  Put(m.meshSpawnMode, static_cast<ParticleSystemShapeMultiModeValue>(M(f, 0)));
  Put(m.arcMode, static_cast<ParticleSystemShapeMultiModeValue>(M(mode, 0)));
  Put(m.textureClipChannel, static_cast<ParticleSystemShapeTextureChannel>(M(mode, 2)));
  Put(m.radiusMode, static_cast<ParticleSystemShapeMultiModeValue>(M(mode, 4)));
  Put(m.meshShapeType, static_cast<ParticleSystemMeshShapeType>(M(mode, 6)));
  if (F(f, 2)) Put(m.alignToDirection, true);
  if (F(f, 3)) Put(m.useMeshMaterialIndex, true);
  if (F(f, 4)) Put(m.useMeshColors, true);
  if (F(f, 5)) Put(m.shapeType, static_cast<ParticleSystemShapeType>(mfs.ReadByte()));
  if (F(f, 6)) Put(m.randomDirectionAmount, mfs.ReadFloat());
  if (F(f, 7)) Put(m.sphericalDirectionAmount, mfs.ReadFloat());
  if (F(f, 8)) Put(m.randomPositionAmount, mfs.ReadFloat());
  if (F(f, 9)) Put(m.radius, mfs.ReadFloat());
  if (F(f, 10)) Put(m.radiusSpread, mfs.ReadFloat());
  if (F(f, 11)) ReadCurveInto(m.radiusSpeed, M(mode, 8));
  if (F(f, 12)) Put(m.radiusSpeedMultiplier, mfs.ReadFloat());
  if (F(f, 13)) Put(m.radiusThickness, mfs.ReadFloat());
  if (F(f, 14)) Put(m.angle, mfs.ReadFloat());
  if (F(f, 15)) Put(m.length, mfs.ReadFloat());
  if (F(f, 16)) Put(m.boxThickness, ReadVector3(mfs));
  if (F(f, 17)) Put(m.meshMaterialIndex, mfs.ReadByte());
  if (F(f, 18)) Put(m.normalOffset, mfs.ReadFloat());
  if (F(f, 19)) Put(m.meshSpawnSpread, mfs.ReadFloat());
  if (F(f, 20)) ReadCurveInto(m.meshSpawnSpeed, M(mode, 10));
  if (F(f, 21)) Put(m.meshSpawnSpeedMultiplier, mfs.ReadFloat());
  if (F(f, 22)) Put(m.arc, mfs.ReadFloat());
  if (F(f, 23)) Put(m.arcSpread, mfs.ReadFloat());
  if (F(f, 24)) ReadCurveInto(m.arcSpeed, M(mode, 12));
  if (F(f, 25)) Put(m.arcSpeedMultiplier, mfs.ReadFloat());
  if (F(f, 26)) Put(m.donutRadius, mfs.ReadFloat());
  if (F(f, 27)) Put(m.position, ReadVector3(mfs));
  if (F(f, 28)) Put(m.rotation, ReadVector3(mfs));
  if (F(f, 29)) Put(m.scale, ReadVector3(mfs));
  Put(m.enabled, true);
}

void ParticlePack::ReadVelocityOverLifetime(ParticleSystem& ps) {
  VelocityOverLifetimeModule& m = ps.velocityOverLifetime;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  Put(m.space, static_cast<ParticleSystemSimulationSpace>(M(f, 0)));
  if (F(f, 2)) ReadCurveInto(m.speedModifier, M(mode, 0));
  if (F(f, 3)) Put(m.radialMultiplier, mfs.ReadFloat());
  if (F(f, 4)) ReadCurveInto(m.radial, M(mode, 2));
  if (F(f, 5)) Put(m.orbitalOffsetXMultiplier, mfs.ReadFloat());
  if (F(f, 6)) Put(m.orbitalOffsetYMultiplier, mfs.ReadFloat());
  if (F(f, 7)) Put(m.orbitalOffsetZMultiplier, mfs.ReadFloat());
  if (F(f, 8)) ReadCurveInto(m.orbitalOffsetX, M(mode, 4));
  if (F(f, 9)) ReadCurveInto(m.orbitalOffsetY, M(mode, 6));
  if (F(f, 10)) ReadCurveInto(m.orbitalOffsetZ, M(mode, 8));
  if (F(f, 11)) Put(m.orbitalXMultiplier, mfs.ReadFloat());
  if (F(f, 12)) Put(m.orbitalYMultiplier, mfs.ReadFloat());
  if (F(f, 13)) Put(m.orbitalZMultiplier, mfs.ReadFloat());
  if (F(f, 14)) ReadCurveInto(m.orbitalX, M(mode, 10));
  if (F(f, 15)) ReadCurveInto(m.orbitalY, M(mode, 12));
  if (F(f, 16)) ReadCurveInto(m.orbitalZ, M(mode, 14));
  if (F(f, 17)) Put(m.xMultiplier, mfs.ReadFloat());
  if (F(f, 18)) Put(m.yMultiplier, mfs.ReadFloat());
  if (F(f, 19)) Put(m.zMultiplier, mfs.ReadFloat());
  // The three linear curves share one mode.
  if (F(f, 20)) ReadCurveInto(m.x, M(mode, 20));
  if (F(f, 21)) ReadCurveInto(m.y, M(mode, 20));
  if (F(f, 22)) ReadCurveInto(m.z, M(mode, 20));
  if (F(f, 23)) Put(m.speedModifierMultiplier, mfs.ReadFloat());
  Put(m.enabled, true);
}

void ParticlePack::ReadLimitVelocityOverLifetime(ParticleSystem& ps) {
  LimitVelocityOverLifetimeModule& m = ps.limitVelocityOverLifetime;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  Put(m.space, static_cast<ParticleSystemSimulationSpace>(M(f, 0)));
  if (F(f, 2)) Put(m.multiplyDragByParticleSize, true);
  if (F(f, 3)) Put(m.multiplyDragByParticleVelocity, true);
  if (F(f, 4)) Put(m.separateAxes, true);
  if (F(f, 4)) {
    if (F(f, 5)) ReadCurveInto(m.limitX, M(mode, 0));
    if (F(f, 6)) Put(m.limitXMultiplier, mfs.ReadFloat());
    if (F(f, 7)) ReadCurveInto(m.limitY, M(mode, 2));
    if (F(f, 8)) Put(m.limitYMultiplier, mfs.ReadFloat());
    if (F(f, 9)) ReadCurveInto(m.limitZ, M(mode, 4));
    if (F(f, 10)) Put(m.limitZMultiplier, mfs.ReadFloat());
  } else {
    if (F(f, 5)) ReadCurveInto(m.limitX, M(mode, 0));
    if (F(f, 6)) Put(m.limitXMultiplier, mfs.ReadFloat());
  }
  if (F(f, 11)) Put(m.dampen, mfs.ReadFloat());
  if (F(f, 12)) ReadCurveInto(m.drag, M(mode, 6));
  if (F(f, 13)) Put(m.dragMultiplier, mfs.ReadFloat());
  Put(m.enabled, true);
}

void ParticlePack::ReadInheritVelocity(ParticleSystem& ps) {
  InheritVelocityModule& m = ps.inheritVelocity;
  const uint32_t f = mfs.ReadByte();
  if (F(f, 2)) Put(m.mode, ParticleSystemInheritVelocityMode::Current);
  if (F(f, 3)) ReadCurveInto(m.curve, M(f, 0));
  if (F(f, 4)) Put(m.curveMultiplier, mfs.ReadFloat());
  Put(m.enabled, true);
}

void ParticlePack::ReadLifetimeByEmitter(ParticleSystem& ps) {
  LifetimeByEmitterSpeedModule& m = ps.lifetimeByEmitterSpeed;
  const uint32_t f = mfs.ReadByte();
  if (F(f, 2)) ReadCurveInto(m.curve, M(f, 0));
  if (F(f, 3)) Put(m.curveMultiplier, mfs.ReadFloat());
  if (F(f, 4)) Put(m.range, ReadVector2(mfs));
  Put(m.enabled, true);
}

void ParticlePack::ReadForceOverLifetime(ParticleSystem& ps) {
  ForceOverLifetimeModule& m = ps.forceOverLifetime;
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
  if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
  if (F(f, 2)) ReadCurveInto(m.z, M(mode, 4));
  if (F(f, 3)) Put(m.xMultiplier, mfs.ReadFloat());
  if (F(f, 4)) Put(m.yMultiplier, mfs.ReadFloat());
  if (F(f, 5)) Put(m.zMultiplier, mfs.ReadFloat());
  if (F(f, 6)) Put(m.space, ParticleSystemSimulationSpace::World);
  if (F(f, 7)) Put(m.randomized, true);
  Put(m.enabled, true);
}

void ParticlePack::ReadColorOverLifetime(ParticleSystem& ps) {
  ReadGradientInto(ps.colorOverLifetime.color);
  Put(ps.colorOverLifetime.enabled, true);
}

void ParticlePack::ReadColorBySpeed(ParticleSystem& ps) {
  ReadGradientInto(ps.colorBySpeed.color);
  Put(ps.colorBySpeed.range, ReadVector2(mfs));
  Put(ps.colorBySpeed.enabled, true);
}

void ParticlePack::ReadSizeOverLifetime(ParticleSystem& ps) {
  SizeOverLifetimeModule& m = ps.sizeOverLifetime;
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 6)) {
    if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
    if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
    if (F(f, 2)) ReadCurveInto(m.z, M(mode, 4));
    if (F(f, 3)) Put(m.xMultiplier, mfs.ReadFloat());
    if (F(f, 4)) Put(m.yMultiplier, mfs.ReadFloat());
    if (F(f, 5)) Put(m.zMultiplier, mfs.ReadFloat());
    Put(m.separateAxes, true);
  } else {
    if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
    if (F(f, 3)) Put(m.xMultiplier, mfs.ReadFloat());
  }
  Put(m.enabled, true);
}

}  // namespace ZFramework::Data
