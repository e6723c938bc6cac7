// Module records from size by speed to custom data.
#include "resources/particles/ParticlePack.h"
#include "resources/particles/ModuleRecordReads.h"

namespace ZFramework::Data {

using namespace engine;

using namespace ModuleRecordReads;

void ParticlePack::ReadSizeBySpeed(ParticleSystem& ps) {
  SizeBySpeedModule& m = ps.sizeBySpeed;
  const uint32_t f = mfs.ReadUInt16();
  // Each curve carries its own whole-byte mode; the uniform size is the X size.
  if (F(f, 0)) ReadCurveInto(m.x);
  if (F(f, 1)) Put(m.xMultiplier, mfs.ReadFloat());
  if (F(f, 2)) ReadCurveInto(m.x);
  if (F(f, 3)) ReadCurveInto(m.y);
  if (F(f, 4)) ReadCurveInto(m.z);
  if (F(f, 5)) Put(m.xMultiplier, mfs.ReadFloat());
  if (F(f, 6)) Put(m.yMultiplier, mfs.ReadFloat());
  if (F(f, 7)) Put(m.zMultiplier, mfs.ReadFloat());
  if (F(f, 8)) Put(m.separateAxes, true);
  if (F(f, 9)) Put(m.range, ReadVector2(mfs));
  Put(m.enabled, true);
}

void ParticlePack::ReadRotation(RotationOverLifetimeModule& m, uint32_t f, uint32_t mode) {
  if (F(f, 6)) {
    if (F(f, 0)) ReadCurveInto(m.z, M(mode, 0));
    if (F(f, 1)) ReadCurveInto(m.y, M(mode, 2));
    if (F(f, 2)) ReadCurveInto(m.x, M(mode, 4));
    if (F(f, 3)) Put(m.zMultiplier, mfs.ReadFloat());
    if (F(f, 4)) Put(m.yMultiplier, mfs.ReadFloat());
    if (F(f, 5)) Put(m.xMultiplier, mfs.ReadFloat());
    Put(m.separateAxes, true);
  } else {
    if (F(f, 0)) ReadCurveInto(m.z, M(mode, 0));
    if (F(f, 3)) Put(m.zMultiplier, mfs.ReadFloat());
  }
}

void ParticlePack::ReadRotationOverLifetime(ParticleSystem& ps) {
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  ReadRotation(ps.rotationOverLifetime, f, mode);
  Put(ps.rotationOverLifetime.enabled, true);
}

void ParticlePack::ReadRotationBySpeed(ParticleSystem& ps) {
  const uint32_t f = mfs.ReadByte();
  const uint32_t mode = mfs.ReadByte();
  ReadRotation(ps.rotationBySpeed, f, mode);
  if (F(f, 7)) Put(ps.rotationBySpeed.range, ReadVector2(mfs));
  Put(ps.rotationBySpeed.enabled, true);
}

void ParticlePack::ReadExternalForces(ParticleSystem& ps) {
  ExternalForcesModule& m = ps.externalForces;
  const uint32_t f = mfs.ReadByte();
  if (M(f, 0) != 0) Put(m.influenceFilter, static_cast<ParticleSystemGameObjectFilter>(M(f, 0)));
  if (F(f, 4)) Put(m.multiplier, mfs.ReadFloat());
  if (F(f, 5)) ReadCurveInto(m.multiplierCurve, M(f, 2));
  if (F(f, 6)) Put(m.influenceMask, mfs.ReadInt32());
  Put(m.enabled, true);
}

void ParticlePack::ReadNoise(ParticleSystem& ps) {
  NoiseModule& m = ps.noise;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = static_cast<uint32_t>(mfs.ReadInt24());
  Put(m.quality, static_cast<ParticleSystemNoiseQuality>(M(mode, 0)));
  if (F(f, 0)) ReadCurveInto(m.positionAmount, M(mode, 2));
  // F 1 (separate axes) and F 8 (remapping) choose what is read; they switch neither option.
  if (F(f, 1)) {
    if (F(f, 2)) ReadCurveInto(m.strengthX, M(mode, 4));
    if (F(f, 3)) ReadCurveInto(m.strengthY, M(mode, 6));
    if (F(f, 4)) ReadCurveInto(m.strengthZ, M(mode, 8));
    if (F(f, 5)) Put(m.strengthXMultiplier, mfs.ReadFloat());
    if (F(f, 6)) Put(m.strengthYMultiplier, mfs.ReadFloat());
    if (F(f, 7)) Put(m.strengthZMultiplier, mfs.ReadFloat());
    if (F(f, 8)) {
      if (F(f, 9)) ReadCurveInto(m.remapX, M(mode, 10));
      if (F(f, 10)) ReadCurveInto(m.remapY, M(mode, 12));
      if (F(f, 11)) ReadCurveInto(m.remapZ, M(mode, 14));
      if (F(f, 12)) Put(m.remapXMultiplier, mfs.ReadFloat());
      if (F(f, 13)) Put(m.remapYMultiplier, mfs.ReadFloat());
      if (F(f, 14)) Put(m.remapZMultiplier, mfs.ReadFloat());
    }
  } else {
    if (F(f, 2)) ReadCurveInto(m.strengthX, M(mode, 4));
    if (F(f, 5)) Put(m.strengthXMultiplier, mfs.ReadFloat());
    if (F(f, 8) && F(f, 9)) ReadCurveInto(m.remapX, M(mode, 10));
    if (F(f, 8) && F(f, 12)) Put(m.remapXMultiplier, mfs.ReadFloat());
  }
  if (F(f, 15)) ReadCurveInto(m.scrollSpeed, M(mode, 16));
  if (F(f, 16)) Put(m.scrollSpeedMultiplier, mfs.ReadFloat());
  if (F(f, 17)) Put(m.octaveScale, mfs.ReadFloat());
  if (F(f, 18)) Put(m.octaveMultiplier, mfs.ReadFloat());
  if (F(f, 19)) Put(m.octaveCount, mfs.ReadInt16());
  if (F(f, 20)) Put(m.frequency, mfs.ReadFloat());
  if (F(f, 21)) ReadCurveInto(m.rotationAmount, M(mode, 18));
  if (F(f, 22)) ReadCurveInto(m.sizeAmount, M(mode, 20));
  if (F(f, 23)) Put(m.damping, true);
  Put(m.enabled, true);
}

void ParticlePack::ReadCollisionModule(ParticleSystem& ps) {
  CollisionModule& m = ps.collision;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = mfs.ReadByte();
  if (M(f, 0) != 0) Put(m.quality, static_cast<ParticleSystemCollisionQuality>(M(f, 0)));
  if (F(f, 2)) Put(m.multiplyColliderForceByParticleSize, true);
  if (F(f, 3)) Put(m.multiplyColliderForceByParticleSpeed, true);
  if (F(f, 4)) Put(m.multiplyColliderForceByCollisionAngle, true);
  if (F(f, 5)) Put(m.sendCollisionMessages, true);
  if (F(f, 6)) Put(m.enableDynamicColliders, true);
  if (F(f, 7)) Put(m.colliderForce, mfs.ReadFloat());
  if (F(f, 8)) Put(m.radiusScale, mfs.ReadFloat());
  if (F(f, 9)) Put(m.voxelSize, mfs.ReadFloat());
  if (F(f, 10)) Put(m.maxCollisionShapes, mfs.ReadInt16());
  if (F(f, 11)) Put(m.collidesWith, mfs.ReadInt32());
  if (F(f, 12)) Put(m.maxKillSpeed, mfs.ReadFloat());
  if (F(f, 13)) Put(m.minKillSpeed, mfs.ReadFloat());
  if (F(f, 14)) ReadCurveInto(m.lifetimeLoss, M(mode, 0));
  if (F(f, 15)) Put(m.lifetimeLossMultiplier, mfs.ReadFloat());
  if (F(f, 16)) ReadCurveInto(m.bounce, M(mode, 2));
  if (F(f, 17)) Put(m.bounceMultiplier, mfs.ReadFloat());
  if (F(f, 18)) ReadCurveInto(m.dampen, M(mode, 4));
  if (F(f, 19)) Put(m.dampenMultiplier, mfs.ReadFloat());
  if (F(f, 20)) Put(m.mode, ParticleSystemCollisionMode::Collision2D);
  if (F(f, 21)) Put(m.type, ParticleSystemCollisionType::World);
  Put(m.enabled, true);
}

void ParticlePack::ReadTextureSheetAnimation(ParticleSystem& ps) {
  TextureSheetAnimationModule& m = ps.textureSheetAnimation;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  Put(m.rowMode, static_cast<ParticleSystemAnimationRowMode>(M(mode, 0)));
  Put(m.timeMode, static_cast<ParticleSystemAnimationTimeMode>(M(f, 0)));
  if (F(f, 2)) Put(m.animation, ParticleSystemAnimationType::SingleRow);
  if (F(f, 3)) Put(m.mode, ParticleSystemAnimationMode::Sprites);
  if (F(f, 4)) Put(m.uvChannelMask, mfs.ReadByte());
  if (F(f, 5)) Put(m.numTilesX, mfs.ReadInt16());
  if (F(f, 6)) Put(m.rowIndex, mfs.ReadInt16());
  if (F(f, 7)) Put(m.cycleCount, mfs.ReadInt16());
  if (F(f, 8)) ReadCurveInto(m.startFrame, M(mode, 2));
  if (F(f, 9)) Put(m.startFrameMultiplier, mfs.ReadFloat());
  if (F(f, 10)) ReadCurveInto(m.frameOverTime, M(mode, 4));
  if (F(f, 11)) Put(m.frameOverTimeMultiplier, mfs.ReadFloat());
  if (F(f, 12)) Put(m.numTilesY, mfs.ReadInt16());
  if (F(f, 13)) Put(m.speedRange, ReadVector2(mfs));
  if (F(f, 14)) Put(m.fps, mfs.ReadFloat());
  Put(m.enabled, true);
}

void ParticlePack::ReadLights(ParticleSystem& ps) {
  LightsModule& m = ps.lights;
  const uint32_t f = static_cast<uint16_t>(mfs.ReadInt16());
  const uint32_t mode = mfs.ReadByte();
  if (F(f, 0)) Put(m.useRandomDistribution, true);
  if (F(f, 1)) Put(m.useParticleColor, true);
  if (F(f, 2)) Put(m.sizeAffectsRange, true);
  if (F(f, 3)) Put(m.alphaAffectsIntensity, true);
  if (F(f, 4)) Put(m.ratio, mfs.ReadFloat());
  if (F(f, 6)) ReadCurveInto(m.range, M(mode, 0));
  if (F(f, 7)) Put(m.rangeMultiplier, mfs.ReadFloat());
  if (F(f, 8)) ReadCurveInto(m.intensity, M(mode, 2));
  if (F(f, 9)) Put(m.intensityMultiplier, mfs.ReadFloat());
  if (F(f, 10)) Put(m.maxLights, mfs.ReadByte());
  Put(m.enabled, true);
}

void ParticlePack::ReadTrail(ParticleSystem& ps) {
  TrailModule& m = ps.trails;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt24());
  const uint32_t mode = mfs.ReadByte();
  if (M(f, 0) != 0) Put(m.textureMode, static_cast<ParticleSystemTrailTextureMode>(M(f, 0)));
  if (F(f, 2)) Put(m.mode, ParticleSystemTrailMode::Ribbon);
  if (F(f, 3)) Put(m.generateLightingData, true);
  if (F(f, 4)) Put(m.inheritParticleColor, true);
  if (F(f, 5)) Put(m.splitSubEmitterRibbons, true);
  if (F(f, 6)) Put(m.sizeAffectsLifetime, true);
  if (F(f, 7)) Put(m.dieWithParticles, true);
  if (F(f, 8)) Put(m.worldSpace, true);
  if (F(f, 9)) Put(m.sizeAffectsWidth, true);
  if (F(f, 10)) Put(m.attachRibbonsToTransform, true);
  if (F(f, 11)) Put(m.shadowBias, mfs.ReadFloat());
  if (F(f, 12)) Put(m.ribbonCount, mfs.ReadInt16());
  ReadGradientInto(m.colorOverTrail);
  if (F(f, 14)) Put(m.widthOverTrailMultiplier, mfs.ReadFloat());
  if (F(f, 15)) ReadCurveInto(m.widthOverTrail, M(mode, 0));
  ReadGradientInto(m.colorOverLifetime);
  if (F(f, 17)) Put(m.minVertexDistance, mfs.ReadFloat());
  if (F(f, 18)) Put(m.lifetimeMultiplier, mfs.ReadFloat());
  if (F(f, 19)) ReadCurveInto(m.lifetime, M(mode, 2));
  if (F(f, 20)) Put(m.ratio, mfs.ReadFloat());
  Put(m.enabled, true);
}

void ParticlePack::ReadCustom(ParticleSystem& ps) {
  CustomDataModule& m = ps.customData;
  const uint32_t h = mfs.ReadByte();
  for (int stream = 0; stream < 2; ++stream) {
    const int kind = M(h, 2 * stream);
    if (kind == 2) {
      Put(m.mode[stream], ParticleSystemCustomDataMode::Color);
      ReadGradientInto(m.color[stream]);
    } else if (kind == 1) {
      const uint32_t components = mfs.ReadByte();
      const uint32_t modes = mfs.ReadByte();
      Put(m.mode[stream], ParticleSystemCustomDataMode::Vector);
      for (int k = 0; k < 4; ++k)
        if (F(components, k)) ReadCurveInto(m.vector[stream][k], M(modes, 2 * k));
    }
  }
  Put(m.enabled, true);
}

}  // namespace ZFramework::Data
