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
  // A renderer that waits for an answer parks in a slot of its own (a full ring grows); one
  // that asks for nothing needs none.
  const bool asks = ((wantsMaterial || wantsTrail) && matPack) || (wantsMesh && meshBuf);
  const int slot = asks ? cache.Take() : -1;
  if (asks) cache.cache[static_cast<std::size_t>(slot)] = &r;
  auto answer = [this](void (ParticlePack::*fn)(int, int)) {
    return [self = std::weak_ptr<ParticlePack*>(self_), fn](int32_t tag, int32_t value) {
      if (auto p = self.lock(); p && *p) ((*p)->*fn)(tag, value);
    };
  };
  if (wantsMaterial || wantsTrail || wantsMesh) {
    if ((wantsMaterial || wantsTrail) && !matPack)
      engine::Log::Error("particle renderer: no material table, its materials are left out");
    if (wantsMesh && !meshBuf) engine::Log::Error("particle renderer: no mesh source, its mesh is left out");
  }
  // Each pending bit is set before its request: the answer may come inside it.
  if (wantsMaterial && matPack) {
    r.setEnabled(false);
    cache.state[static_cast<std::size_t>(slot)] |= 1;
    matPack->LoadMatAsync(materialId, answer(&ParticlePack::LoadMatCallback), slot);
  }
  if (wantsMesh && meshBuf) {
    cache.state[static_cast<std::size_t>(slot)] |= 2;
    meshBuf->LoadMeshAsync(meshGroup, meshName, answer(&ParticlePack::LoadMeshCallback), slot);
  }
  if (wantsTrail && matPack) {
    r.setEnabled(false);
    cache.state[static_cast<std::size_t>(slot)] |= 4;
    matPack->LoadMatAsync(trailId, answer(&ParticlePack::LoadMatCallback2), slot);
  }
  if (streams) r.SetActiveVertexStreams(std::move(streams));
  if (hasOrder) r.setSortingOrder(order);
}

namespace {
bool InRing(const PSRCache& c, int pid) { return pid >= 0 && pid < c.max; }
}  // namespace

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
  const auto v = static_cast<uint32_t>(mid);
  engine::Mesh* mesh = meshBuf ? meshBuf->MatchMesh(static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFFu)) : nullptr;
  if (auto* r = cache.cache[static_cast<std::size_t>(pid)].get()) r->setMesh(mesh);
}

void ParticlePack::LoadMatCallback2(int pid, int mid) {
  if (_dispose || !InRing(cache, pid)) return;
  cache.state[static_cast<std::size_t>(pid)] &= ~4;
  if (auto* r = cache.cache[static_cast<std::size_t>(pid)].get()) {
    r->setTrailMaterial(matPack ? matPack->GetMat(mid) : nullptr);
    r->setEnabled(true);
  }
}

}  // namespace ZFramework::Data
