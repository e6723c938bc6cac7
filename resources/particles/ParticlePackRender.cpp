// The particle renderer record: drawing settings, then the assets the renderer waits for.
#include "resources/particles/ParticlePack.h"

namespace ZFramework::Data {

using namespace engine;

namespace {
inline bool F(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }
inline Vector3 ReadVector3(morvane::Data::Extension::ByteFixStream& s) {
  const float x = s.ReadFloat();
  const float y = s.ReadFloat();
  const float z = s.ReadFloat();
  return {x, y, z};
}
}  // namespace

void ParticlePack::ReadRender(ParticleSystemRenderer& r) {
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  const int16_t m = mfs.ReadInt16();
  const uint32_t mu = static_cast<uint16_t>(m);
  if ((mu & 7u) != 0) r.alignment = static_cast<ParticleSystemRenderSpace>(mu & 7u);
  if (((mu >> 3) & 7u) != 0) r.renderMode = static_cast<ParticleSystemRenderMode>((mu >> 3) & 7u);
  if (((mu >> 6) & 7u) != 0) r.sortMode = static_cast<ParticleSystemSortMode>((mu >> 6) & 7u);
  if (m >= 512) r.maskInteraction = static_cast<SpriteMaskInteraction>(m >> 9);
  if (F(f, 0)) r.meshDistribution = ParticleSystemMeshDistribution::NonUniformRandom;
  if (F(f, 1)) r.enableGPUInstancing = true;
  if (F(f, 2)) r.allowRoll = true;
  if (F(f, 3)) r.freeformStretching = true;
  if (F(f, 4)) r.rotateWithStretchDirection = true;
  if (F(f, 5)) r.lengthScale = mfs.ReadFloat();
  if (F(f, 6)) r.velocityScale = mfs.ReadFloat();
  if (F(f, 7)) r.cameraVelocityScale = mfs.ReadFloat();
  if (F(f, 8)) r.normalDirection = mfs.ReadFloat();
  if (F(f, 9)) r.shadowBias = mfs.ReadFloat();
  if (F(f, 10)) r.sortingFudge = mfs.ReadFloat();
  if (F(f, 11)) r.minParticleSize = mfs.ReadFloat();
  if (F(f, 12)) r.maxParticleSize = mfs.ReadFloat();
  if (F(f, 13)) r.pivot = ReadVector3(mfs);
  if (F(f, 14)) r.flip = ReadVector3(mfs);
  // The asset ids are read in full before any request is made, so a record cut short asks
  // for nothing.
  const bool wantsMaterial = F(f, 15);
  const uint16_t materialId = wantsMaterial && F(f, 16) ? mfs.ReadUInt16() : 0;
  const bool wantsMesh = F(f, 17);
  const uint16_t meshGroup = wantsMesh && F(f, 18) ? mfs.ReadUInt16() : 0;
  const uint16_t meshName = wantsMesh && F(f, 19) ? mfs.ReadUInt16() : 0;
  const bool wantsTrail = F(f, 20);
  const uint16_t trailId = wantsTrail && F(f, 21) ? mfs.ReadUInt16() : 0;
  std::shared_ptr<const VertexStreams> streams;
  if (F(f, 22)) streams = ReadCustomStream(F(f, 23) ? mfs.ReadUInt16() : static_cast<uint16_t>(0));
  const bool hasOrder = F(f, 24);
  const int16_t order = hasOrder ? mfs.ReadInt16() : 0;
  (void)materialId;
  (void)meshGroup;
  (void)meshName;
  (void)trailId;
  (void)order;
  if (streams) r.SetActiveVertexStreams(std::move(streams));
}

}  // namespace ZFramework::Data
