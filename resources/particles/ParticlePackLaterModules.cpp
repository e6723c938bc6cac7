// Module records from size by speed to custom data.
#include "resources/particles/ParticlePack.h"
#include "resources/particles/ModuleRecordReads.h"

namespace ZFramework::Data {

using namespace engine;

using namespace ModuleRecordReads;

// Unlike size over lifetime, bit 8 only sets separateAxes and gates no read; bits 0 to 7 alone
// decide what is in the stream. For example, f = 0x11C reads the X, Y and Z curves and then sets
// the switch.
void ParticlePack::ReadSizeBySpeed(ParticleModules& ps) {
  SizeBySpeedModule& m = ps.sizeBySpeed;
  const uint32_t f = mfs.ReadUInt16();
  // Each curve carries its own whole-byte mode; the uniform size is the X size.
  if (F(f, 0)) ReadCurveInto(m.x);
  if (F(f, 1)) m.xMultiplier = mfs.ReadFloat();
  // Bits 0 and 2 both fill m.x, just as bits 1 and 5 both fill xMultiplier. If both of a pair are
  // set, both values are consumed and the later one stays.
  if (F(f, 2)) ReadCurveInto(m.x);
  if (F(f, 3)) ReadCurveInto(m.y);
  if (F(f, 4)) ReadCurveInto(m.z);
  if (F(f, 5)) m.xMultiplier = mfs.ReadFloat();
  if (F(f, 6)) m.yMultiplier = mfs.ReadFloat();
  if (F(f, 7)) m.zMultiplier = mfs.ReadFloat();
  if (F(f, 8)) m.separateAxes = true;
  if (F(f, 9)) m.range = ReadVector2(mfs);
  m.enabled = true;
}

// Shared by the two rotation records, which read f and mode themselves and set enabled afterwards.
// Bit 7 is not looked at here, which leaves it free for the speed range.
void ParticlePack::ReadRotation(RotationOverLifetimeModule& m, uint32_t f, uint32_t mode) {
  if (F(f, 6)) {
    // The axes come in the order Z, Y, X, so flag 0 and mode offset 0 mean Z. With f = 0x44 only
    // the X curve is read, its mode taken from offset 4.
    if (F(f, 0)) ReadCurveInto(m.z, M(mode, 0));
    if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
    if (F(f, 2)) ReadCurveInto(m.x, M(mode, 4));
    if (F(f, 3)) m.zMultiplier = mfs.ReadFloat();
    if (F(f, 4)) m.yMultiplier = mfs.ReadFloat();
    if (F(f, 5)) m.xMultiplier = mfs.ReadFloat();
    m.separateAxes = true;
  } else {
    // A uniform rotation is about Z and uses the same flags and mode offset as Z in the branch
    // above.
    if (F(f, 0)) ReadCurveInto(m.z, M(mode, 0));
    if (F(f, 3)) m.zMultiplier = mfs.ReadFloat();
  }
}

void ParticlePack::ReadRotationOverLifetime(ParticleModules& ps) {
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  ReadRotation(ps.rotationOverLifetime, f, mode);
  ps.rotationOverLifetime.enabled = true;
}

void ParticlePack::ReadRotationBySpeed(ParticleModules& ps) {
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  ReadRotation(ps.rotationBySpeed, f, mode);
  // The range follows everything ReadRotation consumed, so this read has to stay after that call.
  if (F(f, 7)) ps.rotationBySpeed.range = ReadVector2(mfs);
  ps.rotationBySpeed.enabled = true;
}

// One byte holds the filter (bits 0 and 1), the curve mode (bits 2 and 3) and the flags from bit
// 4. For example, f = 0x25 sets filter 1 and reads the curve in mode 1, with no multiplier or
// mask.
void ParticlePack::ReadExternalForces(ParticleModules& ps) {
  ExternalForcesModule& m = ps.externalForces;
  const uint32_t f = mfs.ReadByte();
  // A zero filter means "not given" and keeps the present value.
  if (M(f, 0) != 0) m.influenceFilter = static_cast<ParticleSystemGameObjectFilter>(M(f, 0));
  if (F(f, 4)) m.multiplier = mfs.ReadFloat();
  if (F(f, 5)) ReadCurveInto(m.multiplierCurve, M(f, 2));
  if (F(f, 6)) m.influenceMask = mfs.ReadInt32();
  m.enabled = true;
}

// All 24 bits of f are flags, so even the quality enum sits in mode and is assigned also when it
// is 0. Bit 1 picks between a three-axis and a one-axis layout; the reads from scrollSpeed on are
// common to both.
void ParticlePack::ReadNoise(ParticleModules& ps) {
  NoiseModule& m = ps.noise;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  m.quality = static_cast<ParticleSystemNoiseQuality>(M(mode, 0));
  if (F(f, 0)) ReadCurveInto(m.positionAmount, M(mode, 2));
  // F 1 (separate axes) and F 8 (remapping) choose what is read; they switch neither option.
  if (F(f, 1)) {
    if (F(f, 2)) ReadCurveInto(m.strengthX, M(mode, 4));
    if (F(f, 3)) ReadCurveInto(m.strengthY, M(mode, 6));
    if (F(f, 4)) ReadCurveInto(m.strengthZ, M(mode, 8));
    if (F(f, 5)) m.strengthXMultiplier = mfs.ReadFloat();
    if (F(f, 6)) m.strengthYMultiplier = mfs.ReadFloat();
    if (F(f, 7)) m.strengthZMultiplier = mfs.ReadFloat();
    // The remap flags 9 to 14 count only while bit 8 is set. Without it they are ignored, and the
    // stream goes straight on to the scroll speed.
    if (F(f, 8)) {
      if (F(f, 9)) ReadCurveInto(m.remapX, M(mode, 10));
      if (F(f, 10)) ReadCurveInto(m.remapY, M(mode, 12));
      if (F(f, 11)) ReadCurveInto(m.remapZ, M(mode, 14));
      if (F(f, 12)) m.remapXMultiplier = mfs.ReadFloat();
      if (F(f, 13)) m.remapYMultiplier = mfs.ReadFloat();
      if (F(f, 14)) m.remapZMultiplier = mfs.ReadFloat();
    }
  } else {
    if (F(f, 2)) ReadCurveInto(m.strengthX, M(mode, 4));
    if (F(f, 5)) m.strengthXMultiplier = mfs.ReadFloat();
    // On one axis the remap values need bit 8 and their own flag. With f = 0x1104 the strength
    // curve and then the remap multiplier are read, since bits 2, 8 and 12 are set but bit 9 is
    // not.
    if (F(f, 8) && F(f, 9)) ReadCurveInto(m.remapX, M(mode, 10));
    if (F(f, 8) && F(f, 12)) m.remapXMultiplier = mfs.ReadFloat();
  }
  if (F(f, 15)) ReadCurveInto(m.scrollSpeed, M(mode, 16));
  if (F(f, 16)) m.scrollSpeedMultiplier = mfs.ReadFloat();
  if (F(f, 17)) m.octaveScale = mfs.ReadFloat();
  if (F(f, 18)) m.octaveMultiplier = mfs.ReadFloat();
  if (F(f, 19)) m.octaveCount = mfs.ReadInt16();
  if (F(f, 20)) m.frequency = mfs.ReadFloat();
  if (F(f, 21)) ReadCurveInto(m.rotationAmount, M(mode, 18));
  if (F(f, 22)) ReadCurveInto(m.sizeAmount, M(mode, 20));
  if (F(f, 23)) m.damping = true;
  m.enabled = true;
}

// Bits 2 to 6, 20 and 21 are switches that add no data; bits 7 to 19 each add one value, in bit
// order. The maximum kill speed comes before the minimum.
void ParticlePack::ReadCollisionModule(ParticleModules& ps) {
  CollisionModule& m = ps.collision;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = mfs.ReadByte();
  if (M(f, 0) != 0) m.quality = static_cast<ParticleSystemCollisionQuality>(M(f, 0));
  if (F(f, 2)) m.multiplyColliderForceByParticleSize = true;
  if (F(f, 3)) m.multiplyColliderForceByParticleSpeed = true;
  if (F(f, 4)) m.multiplyColliderForceByCollisionAngle = true;
  if (F(f, 5)) m.sendCollisionMessages = true;
  if (F(f, 6)) m.enableDynamicColliders = true;
  if (F(f, 7)) m.colliderForce = mfs.ReadFloat();
  if (F(f, 8)) m.radiusScale = mfs.ReadFloat();
  if (F(f, 9)) m.voxelSize = mfs.ReadFloat();
  if (F(f, 10)) m.maxCollisionShapes = mfs.ReadInt16();
  if (F(f, 11)) m.collidesWith = mfs.ReadInt32();
  if (F(f, 12)) m.maxKillSpeed = mfs.ReadFloat();
  if (F(f, 13)) m.minKillSpeed = mfs.ReadFloat();
  if (F(f, 14)) ReadCurveInto(m.lifetimeLoss, M(mode, 0));
  if (F(f, 15)) m.lifetimeLossMultiplier = mfs.ReadFloat();
  if (F(f, 16)) ReadCurveInto(m.bounce, M(mode, 2));
  if (F(f, 17)) m.bounceMultiplier = mfs.ReadFloat();
  if (F(f, 18)) ReadCurveInto(m.dampen, M(mode, 4));
  if (F(f, 19)) m.dampenMultiplier = mfs.ReadFloat();
  // These two bits can only move mode and type to the named value; when clear, they keep what the
  // module had.
  if (F(f, 20)) m.mode = ParticleSystemCollisionMode::Collision2D;
  if (F(f, 21)) m.type = ParticleSystemCollisionType::World;
  m.enabled = true;
}

// The two enums come from different words: the row mode from the mode byte, the time mode from the
// low bits of f. Both are written even when 0.
void ParticlePack::ReadTextureSheetAnimation(ParticleModules& ps) {
  TextureSheetAnimationModule& m = ps.textureSheetAnimation;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  m.rowMode = static_cast<ParticleSystemAnimationRowMode>(M(mode, 0));
  m.timeMode = static_cast<ParticleSystemAnimationTimeMode>(M(f, 0));
  if (F(f, 2)) m.animation = ParticleSystemAnimationType::SingleRow;
  if (F(f, 3)) m.mode = ParticleSystemAnimationMode::Sprites;
  if (F(f, 4)) m.uvChannelMask = mfs.ReadByte();
  if (F(f, 5)) m.numTilesX = mfs.ReadInt16();
  if (F(f, 6)) m.rowIndex = mfs.ReadInt16();
  if (F(f, 7)) m.cycleCount = mfs.ReadInt16();
  if (F(f, 8)) ReadCurveInto(m.startFrame, M(mode, 2));
  if (F(f, 9)) m.startFrameMultiplier = mfs.ReadFloat();
  if (F(f, 10)) ReadCurveInto(m.frameOverTime, M(mode, 4));
  if (F(f, 11)) m.frameOverTimeMultiplier = mfs.ReadFloat();
  // The Y tile count is read well after the X count, behind both frame curves and their
  // multipliers; putting the two side by side would break the stream order.
  if (F(f, 12)) m.numTilesY = mfs.ReadInt16();
  if (F(f, 13)) m.speedRange = ReadVector2(mfs);
  if (F(f, 14)) m.fps = mfs.ReadFloat();
  m.enabled = true;
}

// The first four bits are switches without data. Bit 5 is passed over, so range starts at bit 6,
// with its curve mode at offset 0 and that of intensity at offset 2.
void ParticlePack::ReadLights(ParticleModules& ps) {
  LightsModule& m = ps.lights;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 0)) m.useRandomDistribution = true;
  if (F(f, 1)) m.useParticleColor = true;
  if (F(f, 2)) m.sizeAffectsRange = true;
  if (F(f, 3)) m.alphaAffectsIntensity = true;
  if (F(f, 4)) m.ratio = mfs.ReadFloat();
  if (F(f, 6)) ReadCurveInto(m.range, M(mode, 0));
  if (F(f, 7)) m.rangeMultiplier = mfs.ReadFloat();
  if (F(f, 8)) ReadCurveInto(m.intensity, M(mode, 2));
  if (F(f, 9)) m.intensityMultiplier = mfs.ReadFloat();
  if (F(f, 10)) m.maxLights = mfs.ReadByte();
  m.enabled = true;
}

// Both gradients are read without testing a flag. Bits 13 and 16, whose places in the order they
// take, are not consulted, so the record must hold both gradients whatever f says.
void ParticlePack::ReadTrail(ParticleModules& ps) {
  TrailModule& m = ps.trails;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = mfs.ReadByte();
  // Zero keeps the texture mode already set.
  if (M(f, 0) != 0) m.textureMode = static_cast<ParticleSystemTrailTextureMode>(M(f, 0));
  if (F(f, 2)) m.mode = ParticleSystemTrailMode::Ribbon;
  if (F(f, 3)) m.generateLightingData = true;
  if (F(f, 4)) m.inheritParticleColor = true;
  if (F(f, 5)) m.splitSubEmitterRibbons = true;
  if (F(f, 6)) m.sizeAffectsLifetime = true;
  if (F(f, 7)) m.dieWithParticles = true;
  if (F(f, 8)) m.worldSpace = true;
  if (F(f, 9)) m.sizeAffectsWidth = true;
  if (F(f, 10)) m.attachRibbonsToTransform = true;
  if (F(f, 11)) m.shadowBias = mfs.ReadFloat();
  if (F(f, 12)) m.ribbonCount = mfs.ReadInt16();
  ReadGradientInto(m.colorOverTrail);
  if (F(f, 14)) m.widthOverTrailMultiplier = mfs.ReadFloat();
  if (F(f, 15)) ReadCurveInto(m.widthOverTrail, M(mode, 0));
  ReadGradientInto(m.colorOverLifetime);
  if (F(f, 17)) m.minVertexDistance = mfs.ReadFloat();
  if (F(f, 18)) m.lifetimeMultiplier = mfs.ReadFloat();
  if (F(f, 19)) ReadCurveInto(m.lifetime, M(mode, 2));
  if (F(f, 20)) m.ratio = mfs.ReadFloat();
  m.enabled = true;
}

// The header byte gives each of the two streams a two-bit kind: 1 for a vector, 2 for a colour.
// Any other kind reads nothing and leaves that stream unchanged. With h = 0x09 stream 0 is a
// vector and stream 1 a colour, and their data follow in that order.
void ParticlePack::ReadCustom(ParticleModules& ps) {
  CustomDataModule& m = ps.customData;
  const uint32_t h = mfs.ReadByte();
  for (int stream = 0; stream < 2; ++stream) {
    const int kind = M(h, 2 * stream);
    if (kind == 2) {
      m.mode[stream] = ParticleSystemCustomDataMode::Color;
      ReadGradientInto(m.color[stream]);
    } else if (kind == 1) {
      const uint32_t components = mfs.ReadByte();
      const uint32_t modes = mfs.ReadByte();
      m.mode[stream] = ParticleSystemCustomDataMode::Vector;
      // The modes stay tied to the component number, not to how many are present. With components
      // = 0x05 and modes = 0x20, component 0 is read in mode 0 and component 2 in mode 2.
      for (int k = 0; k < 4; ++k)
        if (F(components, k)) ReadCurveInto(m.vector[stream][k], M(modes, 2 * k));
    }
  }
  m.enabled = true;
}

}  // namespace ZFramework::Data
