// Module records from the main record to size over lifetime.
#include "resources/particles/ParticlePack.h"
#include "resources/particles/ModuleRecordReads.h"

namespace ZFramework::Data {

using namespace engine;

using namespace ModuleRecordReads;

// Two packed words steer the record: f holds two-bit enums and single-bit flags, mode holds two
// more enums and a two-bit mode per curve. The values follow untagged, in exactly the order of the
// tests below, so moving, adding or dropping one read shifts all later values in the stream. A
// clear flag consumes nothing and leaves its field as the caller passed it, so ps must already
// hold the defaults.
void ParticlePack::ReadMain(ParticleModules& ps) {
  MainModule& m = ps.main;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  // These enums are assigned even when their bits are 0, while the booleans below can only be
  // switched on. For example, f = 0x51 gives simulation space 1, scaling mode 0, emitter velocity
  // mode 1 and stop action 1.
  m.simulationSpace = static_cast<ParticleSystemSimulationSpace>(M(f, 0));
  m.scalingMode = static_cast<ParticleSystemScalingMode>(M(f, 2));
  m.emitterVelocityMode = static_cast<ParticleSystemEmitterVelocityMode>(M(f, 4));
  m.stopAction = static_cast<ParticleSystemStopAction>(M(f, 6));
  m.cullingMode = static_cast<ParticleSystemCullingMode>(M(mode, 0));
  m.ringBufferMode = static_cast<ParticleSystemRingBufferMode>(M(mode, 2));
  if (F(f, 8)) m.loop = true;
  if (F(f, 9)) m.prewarm = true;
  if (F(f, 10)) m.startSize3D = true;
  if (F(f, 11)) m.startRotation3D = true;
  if (F(f, 12)) m.useUnscaledTime = true;
  if (F(f, 13)) m.playOnAwake = true;
  if (F(f, 14)) m.duration = mfs.ReadFloat();
  // Curve modes start at offset 4 because the culling and ring buffer enums take the first four
  // bits of mode. Gravity, at offset 22, uses up the last two of the 24 bits read.
  if (F(f, 15)) ReadCurveInto(m.startDelay, M(mode, 4));
  if (F(f, 16)) ReadCurveInto(m.startLifetime, M(mode, 6));
  if (F(f, 17)) ReadCurveInto(m.startSpeed, M(mode, 8));
  // Bit 10 also decides the layout: when it is clear, bits 19 and 20 are ignored and nothing is
  // read for Y or Z.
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
    // A single rotation goes to Z, yet it uses flag 21 and mode offset 16, which belong to X when
    // the axes are separate.
    ReadCurveInto(m.startRotationZ, M(mode, 16));
  }
  if (F(f, 24)) m.flipRotation = mfs.ReadFloat();
  if (F(f, 25)) ReadCurveInto(m.gravityModifier, M(mode, 22));
  // No flag is tested for the start colour, so a gradient must stand at this point in the record.
  ReadGradientInto(m.startColor);
  if (F(f, 26)) m.simulationSpeed = mfs.ReadFloat();
  if (F(f, 27)) m.maxParticles = mfs.ReadUInt16();
  // The range is in the stream only if the ring buffer mode is 2 as well; bit 28 with another mode
  // reads nothing.
  if (F(f, 28) && M(mode, 2) == 2) m.ringBufferLoopRange = ReadVector2(mfs);
}

// A single byte carries both curve modes (bits 0 to 3) and four flags (bits 4 to 7). With f = 0x50
// the rate over time is read in mode 0, the rate over distance is skipped, and the bursts are read
// with an argument of 0.
void ParticlePack::ReadEmission(ParticleModules& ps) {
  EmissionModule& m = ps.emission;
  const uint32_t f = mfs.ReadByte();
  if (F(f, 4)) ReadCurveInto(m.rateOverTime, M(f, 0));
  if (F(f, 5)) ReadCurveInto(m.rateOverDistance, M(f, 2));
  // Bit 7 counts only together with bit 6. The 16-bit value is an argument of ReadBurst, so it is
  // taken from the stream before the bursts themselves.
  if (F(f, 6)) AssignShared(m.bursts, ReadBurst(F(f, 7) ? mfs.ReadUInt16() : 0));
  m.enabled = true;
}

// The shape record is flat: no flag changes the meaning of another, and each set bit from 5 to 29
// adds one value, in bit order. Bits 2 to 4 are plain switches without data.
void ParticlePack::ReadShap(ParticleModules& ps) {
  ShapeModule& m = ps.shape;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  // Going through uint16_t keeps a negative 16-bit value from spreading its sign into the upper
  // half of mode.
  const uint32_t mode = static_cast<uint16_t>(mfs.ReadInt16());
  m.meshSpawnMode = static_cast<ParticleSystemShapeMultiModeValue>(M(f, 0));
  m.arcMode = static_cast<ParticleSystemShapeMultiModeValue>(M(mode, 0));
  m.textureClipChannel = static_cast<ParticleSystemShapeTextureChannel>(M(mode, 2));
  m.radiusMode = static_cast<ParticleSystemShapeMultiModeValue>(M(mode, 4));
  m.meshShapeType = static_cast<ParticleSystemMeshShapeType>(M(mode, 6));
  if (F(f, 2)) m.alignToDirection = true;
  if (F(f, 3)) m.useMeshMaterialIndex = true;
  if (F(f, 4)) m.useMeshColors = true;
  if (F(f, 5)) m.shapeType = static_cast<ParticleSystemShapeType>(mfs.ReadByte());
  if (F(f, 6)) m.randomDirectionAmount = mfs.ReadFloat();
  if (F(f, 7)) m.sphericalDirectionAmount = mfs.ReadFloat();
  if (F(f, 8)) m.randomPositionAmount = mfs.ReadFloat();
  if (F(f, 9)) m.radius = mfs.ReadFloat();
  if (F(f, 10)) m.radiusSpread = mfs.ReadFloat();
  if (F(f, 11)) ReadCurveInto(m.radiusSpeed, M(mode, 8));
  if (F(f, 12)) m.radiusSpeedMultiplier = mfs.ReadFloat();
  if (F(f, 13)) m.radiusThickness = mfs.ReadFloat();
  if (F(f, 14)) m.angle = mfs.ReadFloat();
  if (F(f, 15)) m.length = mfs.ReadFloat();
  if (F(f, 16)) m.boxThickness = ReadVector3(mfs);
  if (F(f, 17)) m.meshMaterialIndex = mfs.ReadByte();
  if (F(f, 18)) m.normalOffset = mfs.ReadFloat();
  if (F(f, 19)) m.meshSpawnSpread = mfs.ReadFloat();
  if (F(f, 20)) ReadCurveInto(m.meshSpawnSpeed, M(mode, 10));
  if (F(f, 21)) m.meshSpawnSpeedMultiplier = mfs.ReadFloat();
  if (F(f, 22)) m.arc = mfs.ReadFloat();
  if (F(f, 23)) m.arcSpread = mfs.ReadFloat();
  if (F(f, 24)) ReadCurveInto(m.arcSpeed, M(mode, 12));
  if (F(f, 25)) m.arcSpeedMultiplier = mfs.ReadFloat();
  if (F(f, 26)) m.donutRadius = mfs.ReadFloat();
  if (F(f, 27)) m.position = ReadVector3(mfs);
  if (F(f, 28)) m.rotation = ReadVector3(mfs);
  if (F(f, 29)) m.scale = ReadVector3(mfs);
  m.enabled = true;
}

// Multipliers and curves come in alternating groups here, so the read order follows the flag
// numbers and not the axes. Curve modes sit in the second word, and a multiplier needs only its
// flag.
void ParticlePack::ReadVelocityOverLifetime(ParticleModules& ps) {
  VelocityOverLifetimeModule& m = ps.velocityOverLifetime;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  m.space = static_cast<ParticleSystemSimulationSpace>(M(f, 0));
  if (F(f, 2)) ReadCurveInto(m.speedModifier, M(mode, 0));
  if (F(f, 3)) m.radialMultiplier = mfs.ReadFloat();
  if (F(f, 4)) ReadCurveInto(m.radial, M(mode, 2));
  if (F(f, 5)) m.orbitalOffsetXMultiplier = mfs.ReadFloat();
  if (F(f, 6)) m.orbitalOffsetYMultiplier = mfs.ReadFloat();
  if (F(f, 7)) m.orbitalOffsetZMultiplier = mfs.ReadFloat();
  if (F(f, 8)) ReadCurveInto(m.orbitalOffsetX, M(mode, 4));
  if (F(f, 9)) ReadCurveInto(m.orbitalOffsetY, M(mode, 6));
  if (F(f, 10)) ReadCurveInto(m.orbitalOffsetZ, M(mode, 8));
  if (F(f, 11)) m.orbitalXMultiplier = mfs.ReadFloat();
  if (F(f, 12)) m.orbitalYMultiplier = mfs.ReadFloat();
  if (F(f, 13)) m.orbitalZMultiplier = mfs.ReadFloat();
  if (F(f, 14)) ReadCurveInto(m.orbitalX, M(mode, 10));
  if (F(f, 15)) ReadCurveInto(m.orbitalY, M(mode, 12));
  if (F(f, 16)) ReadCurveInto(m.orbitalZ, M(mode, 14));
  if (F(f, 17)) m.xMultiplier = mfs.ReadFloat();
  if (F(f, 18)) m.yMultiplier = mfs.ReadFloat();
  if (F(f, 19)) m.zMultiplier = mfs.ReadFloat();
  // The three linear curves share one mode.
  if (F(f, 20)) ReadCurveInto(m.x, M(mode, 20));
  // Y and Z reuse offset 20, so the linear curves cannot have different modes in one record.
  // Offsets 16 and 18 are not consulted.
  if (F(f, 21)) ReadCurveInto(m.y, M(mode, 20));
  if (F(f, 22)) ReadCurveInto(m.z, M(mode, 20));
  if (F(f, 23)) m.speedModifierMultiplier = mfs.ReadFloat();
  m.enabled = true;
}

// The four two-bit modes fill the mode byte exactly: three limits at offsets 0, 2 and 4, drag at
// 6. Drag keeps offset 6 whether or not the axes are separate.
void ParticlePack::ReadLimitVelocityOverLifetime(ParticleModules& ps) {
  LimitVelocityOverLifetimeModule& m = ps.limitVelocityOverLifetime;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  m.space = static_cast<ParticleSystemSimulationSpace>(M(f, 0));
  if (F(f, 2)) m.multiplyDragByParticleSize = true;
  if (F(f, 3)) m.multiplyDragByParticleVelocity = true;
  if (F(f, 4)) m.separateAxes = true;
  // Each axis has its curve followed directly by its multiplier. When bit 4 is clear, the one
  // limit is stored in the X fields and bits 7 to 10 are ignored.
  if (F(f, 4)) {
    if (F(f, 5)) ReadCurveInto(m.limitX, M(mode, 0));
    if (F(f, 6)) m.limitXMultiplier = mfs.ReadFloat();
    if (F(f, 7)) ReadCurveInto(m.limitY, M(mode, 2));
    if (F(f, 8)) m.limitYMultiplier = mfs.ReadFloat();
    if (F(f, 9)) ReadCurveInto(m.limitZ, M(mode, 4));
    if (F(f, 10)) m.limitZMultiplier = mfs.ReadFloat();
  } else {
    if (F(f, 5)) ReadCurveInto(m.limitX, M(mode, 0));
    if (F(f, 6)) m.limitXMultiplier = mfs.ReadFloat();
  }
  if (F(f, 11)) m.dampen = mfs.ReadFloat();
  if (F(f, 12)) ReadCurveInto(m.drag, M(mode, 6));
  if (F(f, 13)) m.dragMultiplier = mfs.ReadFloat();
  m.enabled = true;
}

void ParticlePack::ReadInheritVelocity(ParticleModules& ps) {
  InheritVelocityModule& m = ps.inheritVelocity;
  const uint32_t f = mfs.ReadByte();
  // A clear bit does not choose the other mode; it leaves the value that was there.
  if (F(f, 2)) m.mode = ParticleSystemInheritVelocityMode::Current;
  if (F(f, 3)) ReadCurveInto(m.curve, M(f, 0));
  if (F(f, 4)) m.curveMultiplier = mfs.ReadFloat();
  m.enabled = true;
}

// The curve mode shares the byte with the flags, which is why they start at bit 2. With f = 0x06
// one curve is read in mode 2 and nothing else.
void ParticlePack::ReadLifetimeByEmitter(ParticleModules& ps) {
  LifetimeByEmitterSpeedModule& m = ps.lifetimeByEmitterSpeed;
  const uint32_t f = mfs.ReadByte();
  if (F(f, 2)) ReadCurveInto(m.curve, M(f, 0));
  if (F(f, 3)) m.curveMultiplier = mfs.ReadFloat();
  if (F(f, 4)) m.range = ReadVector2(mfs);
  m.enabled = true;
}

// All eight bits of the first byte are flags, so the curve modes need a byte of their own. The
// three curves come before the three multipliers, and bits 6 and 7 add no data.
void ParticlePack::ReadForceOverLifetime(ParticleModules& ps) {
  ForceOverLifetimeModule& m = ps.forceOverLifetime;
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
  if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
  if (F(f, 2)) ReadCurveInto(m.z, M(mode, 4));
  if (F(f, 3)) m.xMultiplier = mfs.ReadFloat();
  if (F(f, 4)) m.yMultiplier = mfs.ReadFloat();
  if (F(f, 5)) m.zMultiplier = mfs.ReadFloat();
  if (F(f, 6)) m.space = ParticleSystemSimulationSpace::World;
  if (F(f, 7)) m.randomized = true;
  m.enabled = true;
}

void ParticlePack::ReadColorOverLifetime(ParticleModules& ps) {
  ReadGradientInto(ps.colorOverLifetime.color);
  ps.colorOverLifetime.enabled = true;
}

// There is no flag byte: the gradient and the range must both be present, in this order.
void ParticlePack::ReadColorBySpeed(ParticleModules& ps) {
  ReadGradientInto(ps.colorBySpeed.color);
  ps.colorBySpeed.range = ReadVector2(mfs);
  ps.colorBySpeed.enabled = true;
}

// Bit 6 picks the layout. With f = 0x49 the X curve and X multiplier are read and separateAxes is
// set; f = 0x09 reads the same two values but leaves separateAxes alone.
void ParticlePack::ReadSizeOverLifetime(ParticleModules& ps) {
  SizeOverLifetimeModule& m = ps.sizeOverLifetime;
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 6)) {
    if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
    if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
    if (F(f, 2)) ReadCurveInto(m.z, M(mode, 4));
    if (F(f, 3)) m.xMultiplier = mfs.ReadFloat();
    if (F(f, 4)) m.yMultiplier = mfs.ReadFloat();
    if (F(f, 5)) m.zMultiplier = mfs.ReadFloat();
    m.separateAxes = true;
  } else {
    // Bits 1, 2, 4 and 5 are ignored here, so a uniform size must not carry Y or Z data.
    if (F(f, 0)) ReadCurveInto(m.x, M(mode, 0));
    if (F(f, 3)) m.xMultiplier = mfs.ReadFloat();
  }
  m.enabled = true;
}

}  // namespace ZFramework::Data
