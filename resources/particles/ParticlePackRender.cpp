// The particle renderer record: drawing settings, then the assets the renderer waits for.
#include "resources/particles/ParticlePack.h"
#include "resources/particles/ModuleRecordReads.h"

#include <string>

#include "engine/core/Log.h"
#include "resources/materials/MatPack.h"
#include "resources/packs/IMesh.h"

namespace ZFramework::Data {

using namespace engine;

using namespace ModuleRecordReads;

void ParticlePack::ReadRender(ParticleSystemRenderer& r) { ApplyRender(ReadRenderRecord(), r); }

// The record is read in full before anything is applied or asked for, so a record cut short
// changes nothing and asks for nothing.
ParticlePack::RenderRecord ParticlePack::ReadRenderRecord() {
  // Fields whose flags are clear keep the values rec starts with. The flags are stored too,
  // because ApplyRender tests them again to tell a value that was read from one that was not.
  RenderRecord rec;
  const uint32_t f = static_cast<uint32_t>(mfs.ReadInt32());
  rec.flags = f;
  rec.modes = mfs.ReadInt16();
  if (F(f, 5)) rec.lengthScale = mfs.ReadFloat();
  if (F(f, 6)) rec.velocityScale = mfs.ReadFloat();
  if (F(f, 7)) rec.cameraVelocityScale = mfs.ReadFloat();
  if (F(f, 8)) rec.normalDirection = mfs.ReadFloat();
  if (F(f, 9)) rec.shadowBias = mfs.ReadFloat();
  if (F(f, 10)) rec.sortingFudge = mfs.ReadFloat();
  if (F(f, 11)) rec.minParticleSize = mfs.ReadFloat();
  if (F(f, 12)) rec.maxParticleSize = mfs.ReadFloat();
  if (F(f, 13)) rec.pivot = ReadVector3(mfs);
  if (F(f, 14)) rec.flip = ReadVector3(mfs);
  // Bit 15 asks for a material, bit 16 says that its id is in the stream. With only bit 15 set,
  // the request still goes out with the initial id. Mesh, trail and stream list work in the same
  // way.
  if (F(f, 15) && F(f, 16)) rec.materialId = mfs.ReadUInt16();
  if (F(f, 17) && F(f, 18)) rec.meshGroup = mfs.ReadUInt16();
  if (F(f, 17) && F(f, 19)) rec.meshName = mfs.ReadUInt16();
  if (F(f, 20) && F(f, 21)) rec.trailId = mfs.ReadUInt16();
  if (F(f, 22)) rec.streams = ReadCustomStream(F(f, 23) ? mfs.ReadUInt16() : static_cast<uint16_t>(0));
  if (F(f, 24)) rec.order = mfs.ReadInt16();
  return rec;
}

void ParticlePack::ApplyRender(const RenderRecord& rec, ParticleSystemRenderer& r) {
  const uint32_t f = rec.flags;
  // A record names few settings: each group the flags leave out costs one test.
  if (const uint32_t mu = static_cast<uint16_t>(rec.modes); mu != 0) {
    // The word packs three bits each for alignment, render mode and sort mode, with the mask
    // interaction from bit 9 up. For example, 0x0453 gives 3, 2, 1 and 2. A part that is 0 leaves
    // its setting alone, and the signed test against 512 makes a negative word leave the mask
    // interaction alone too.
    if ((mu & 7u) != 0) r.alignment = static_cast<ParticleSystemRenderSpace>(mu & 7u);
    if (((mu >> 3) & 7u) != 0) r.renderMode = static_cast<ParticleSystemRenderMode>((mu >> 3) & 7u);
    if (((mu >> 6) & 7u) != 0) r.sortMode = static_cast<ParticleSystemSortMode>((mu >> 6) & 7u);
    if (rec.modes >= 512) r.maskInteraction = static_cast<SpriteMaskInteraction>(rec.modes >> 9);
  }
  // The masks cover the bits tested inside their blocks, 0 to 4 here and 5 to 14 below. A flag
  // added to a block must be added to its mask, or it is skipped when it stands alone.
  if ((f & 0x1Fu) != 0) {
    if (F(f, 0)) r.meshDistribution = ParticleSystemMeshDistribution::NonUniformRandom;
    if (F(f, 1)) r.enableGPUInstancing = true;
    if (F(f, 2)) r.allowRoll = true;
    if (F(f, 3)) r.freeformStretching = true;
    if (F(f, 4)) r.rotateWithStretchDirection = true;
  }
  if ((f & 0x7FE0u) != 0) {
    if (F(f, 5)) r.lengthScale = rec.lengthScale;
    if (F(f, 6)) r.velocityScale = rec.velocityScale;
    if (F(f, 7)) r.cameraVelocityScale = rec.cameraVelocityScale;
    if (F(f, 8)) r.normalDirection = rec.normalDirection;
    if (F(f, 9)) r.shadowBias = rec.shadowBias;
    if (F(f, 10)) r.sortingFudge = rec.sortingFudge;
    if (F(f, 11)) r.minParticleSize = rec.minParticleSize;
    if (F(f, 12)) r.maxParticleSize = rec.maxParticleSize;
    if (F(f, 13)) r.pivot = rec.pivot;
    if (F(f, 14)) r.flip = rec.flip;
  }
  if (F(f, 15) || F(f, 17) || F(f, 20)) RequestRenderAssets(rec, r);  // material, mesh, trail
  if (F(f, 22)) r.SetActiveVertexStreams(rec.streams);              // the record names a stream list
  if (F(f, 24)) r.setSortingOrder(rec.order);
}

void ParticlePack::RequestRenderAssets(const RenderRecord& rec, ParticleSystemRenderer& r) {
  const uint32_t f = rec.flags;
  const bool wantsMaterial = F(f, 15);
  const bool wantsMesh = F(f, 17);
  const bool wantsTrail = F(f, 20);
  // A renderer that waits for an answer parks in a slot of its own (a full ring grows); one
  // that asks for nothing needs none.
  const bool asks = ((wantsMaterial || wantsTrail) && matPack) || (wantsMesh && meshBuf);
  // The slot is -1 when nothing is asked for. Each use of it below repeats a condition that made
  // asks true, so -1 never becomes an index.
  const int slot = asks ? cache.Take() : -1;
  // The renderer is stored before any request goes out, because an answer finds it only through
  // the slot number.
  if (asks) cache.cache[static_cast<std::size_t>(slot)] = &r;
  auto answer = [this](void (ParticlePack::*fn)(int, int)) {
    // The callback holds only a weak reference, so an answer that arrives after self_ is gone, or
    // after its pointer is cleared, does nothing.
    return [self = std::weak_ptr<ParticlePack*>(self_), fn](int32_t tag, int32_t value) {
      if (auto p = self.lock(); p && *p) ((*p)->*fn)(tag, value);
    };
  };
  if ((wantsMaterial || wantsTrail) && !matPack)
    engine::Log::Error("particle renderer: no material table, its materials are left out");
  if (wantsMesh && !meshBuf) engine::Log::Error("particle renderer: no mesh source, its mesh is left out");
  // Each pending bit is set before its request: the answer may come inside it.
  if (wantsMaterial && matPack) {
    // The renderer stays disabled until a material answer enables it again. This must precede the
    // request: an answer given inside the call would otherwise be undone. A mesh request does not
    // disable it.
    r.setEnabled(false);
    cache.state[static_cast<std::size_t>(slot)] |= 1;
    matPack->LoadMatAsync(rec.materialId, answer(&ParticlePack::LoadMatCallback), slot);
  }
  if (wantsMesh && meshBuf) {
    cache.state[static_cast<std::size_t>(slot)] |= 2;
    meshBuf->LoadMeshAsync(rec.meshGroup, rec.meshName, answer(&ParticlePack::LoadMeshCallback), slot);
  }
  if (wantsTrail && matPack) {
    r.setEnabled(false);
    cache.state[static_cast<std::size_t>(slot)] |= 4;
    matPack->LoadMatAsync(rec.trailId, answer(&ParticlePack::LoadMatCallback2), slot);
  }
}

namespace {
bool InRing(const PSRCache& c, int pid) { return pid >= 0 && pid < c.max; }
}  // namespace

// The slot number comes back as pid. The pending bit is cleared even if the renderer no longer
// exists; without a material table the material is set to null and the renderer still enabled.
void ParticlePack::LoadMatCallback(int pid, int mid) {
  if (_dispose || !InRing(cache, pid)) return;
  cache.state[static_cast<std::size_t>(pid)] &= ~1;
  if (auto* r = cache.cache[static_cast<std::size_t>(pid)].get()) {
    r->setSharedMaterial(matPack ? matPack->GetMat(mid) : nullptr);
    r->setEnabled(true);
  }
}

void ParticlePack::LoadMeshCallback(int pid, int mid) {
  if (_dispose || !InRing(cache, pid)) return;
  cache.state[static_cast<std::size_t>(pid)] &= ~2;
  // The answer packs two 16-bit ids: 0x00030007 becomes 3 and 7. The unsigned type keeps the shift
  // from copying a sign bit into the upper id.
  const auto v = static_cast<uint32_t>(mid);
  engine::Mesh* mesh = meshBuf ? meshBuf->MatchMesh(static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFFu)) : nullptr;
  if (auto* r = cache.cache[static_cast<std::size_t>(pid)].get()) r->setMesh(mesh);
}

// Works like LoadMatCallback, but clears the trail's bit 4 and sets the trail material.
void ParticlePack::LoadMatCallback2(int pid, int mid) {
  if (_dispose || !InRing(cache, pid)) return;
  cache.state[static_cast<std::size_t>(pid)] &= ~4;
  if (auto* r = cache.cache[static_cast<std::size_t>(pid)].get()) {
    r->setTrailMaterial(matPack ? matPack->GetMat(mid) : nullptr);
    r->setEnabled(true);
  }
}

}  // namespace ZFramework::Data
