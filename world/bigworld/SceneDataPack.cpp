/*
 * Reads the binary scene tables and delivers the mesh and material of an instance render on
 * request. Load parses the tables, makes one cache per instance render and runs Check, so it has
 * to come before LoadRenderM. LoadRenderM starts the loads and queues the render in pending_,
 * Refresh moves its cache from state 1 (loading) to 2 (ready), and Poll hands the result to the
 * waiting completion. Poll must therefore be called repeatedly: a finished load does not notify
 * the caller by itself.
 */
#include "world/bigworld/SceneDataPack.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "framework/data/ByteFixStream.h"

namespace ZRender {

using morvane::Data::Extension::ByteFixStream;

namespace {

// Re-asks a mesh group that has not answered after this many polls (its earlier wait may have
// been refused or dropped by the wait table).
constexpr int32_t kRetryPolls = 600;

// A table is a 16-bit count followed by that many records, so it holds at most 65535. The order of
// the reads inside `one` is the byte layout of a record; swapping two of them misreads what
// follows.
template <class T, class ReadOne>
void ReadTable(ByteFixStream& s, std::vector<T>& out, ReadOne&& one) {
  const uint16_t n = s.ReadUInt16();
  out.clear();
  out.reserve(n);
  for (uint16_t i = 0; i < n; ++i) out.push_back(one(s));
}

engine::Vector4 ReadVector4(ByteFixStream& s) {
  engine::Vector4 v;
  v.x = s.ReadFloat();
  v.y = s.ReadFloat();
  v.z = s.ReadFloat();
  v.w = s.ReadFloat();
  return v;
}

}  // namespace

// Callbacks hold a weak copy of this token, which expires with the pack and tells them that `this`
// is gone.
SceneDataPack::SceneDataPack() : alive_(std::make_shared<char>(0)) {}
SceneDataPack::~SceneDataPack() = default;

bool SceneDataPack::Load(std::span<const uint8_t> bytes) {
  bool ok = true;
  try {
    Read(bytes);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("scene data pack cannot be read: ") + e.what());
    // A throw can come after some tables were filled, so all are emptied. The caches then get size
    // 0 and LoadRenderM answers every id with nulls.
    instanceSceneAssets.clear();
    fabs.clear();
    groups.clear();
    renders.clear();
    instada.clear();
    offsets.clear();
    hasOffsets = false;
    ok = false;
  }
  // Check compares material ids with the size of mats->mats, so the materials are set up first.
  if (mats) mats->Initial();
  caches.clear();
  caches.resize(instanceSceneAssets.size());
  Check();
  return ok;
}

void SceneDataPack::Read(std::span<const uint8_t> bytes) {
  ByteFixStream s;
  s.buffer = bytes;
  s.pos = 0;
  // The tables follow one another with no ids or offsets between them, so the order of these calls
  // is part of the format.
  ReadTable(s, instanceSceneAssets, [](ByteFixStream& r) {
    InstanceSceneAssets a;
    a.mid = r.ReadUInt16();
    a.meshA = r.ReadUInt16();
    a.meshN = r.ReadUInt16();
    return a;
  });
  ReadTable(s, fabs, [](ByteFixStream& r) {
    QTPrefabInfo p;
    p.layer = r.ReadByte();
    p.lod.x = r.ReadFloat();
    p.lod.y = r.ReadFloat();
    p.lod.z = r.ReadFloat();
    p.GroupOffset = r.ReadUInt16();
    p.GroupCount = r.ReadByte();
    p.ro1 = r.ReadByte();
    p.ro2 = r.ReadByte();
    return p;
  });
  ReadTable(s, groups, [](ByteFixStream& r) {
    QTRenderGroupInfo g;
    g.RenderOffset = r.ReadUInt16();
    g.RenderCount = r.ReadByte();
    return g;
  });
  ReadTable(s, renders, [](ByteFixStream& r) {
    QTRenderInfo info;
    info.SMC = r.ReadByte();
    info.MeshID = r.ReadUInt16();
    info.MeshName = r.ReadUInt16();
    // All slots are stored whatever SMC says; Check looks only at the first SMC of them.
    for (uint16_t& m : info.Mats) m = r.ReadUInt16();
    float rows[12];
    for (float& f : rows) f = r.ReadFloat();
    engine::Matrix4x4& t = info.trans;
    t = engine::Matrix4x4::identity;
    // The twelve floats are stored row by row, so rows[3], rows[7] and rows[11] land in m03, m13
    // and m23. The bottom row keeps its identity values.
    t.m00 = rows[0], t.m01 = rows[1], t.m02 = rows[2], t.m03 = rows[3];
    t.m10 = rows[4], t.m11 = rows[5], t.m12 = rows[6], t.m13 = rows[7];
    t.m20 = rows[8], t.m21 = rows[9], t.m22 = rows[10], t.m23 = rows[11];
    return info;
  });
  ReadTable(s, instada, [](ByteFixStream& r) {
    QTRenderInsData d;
    d.lightMod = r.ReadByte();
    d.lightMap = r.ReadByte();
    d.flip = r.ReadByte();
    d.reflect = r.ReadUInt16();
    d.lightST = ReadVector4(r);
    return d;
  });
  ReadTable(s, offsets, [](ByteFixStream& r) { return r.ReadUInt16(); });
  hasOffsets = !offsets.empty();
}

// Without `mats` the count is 0, so every material id counts as missing.
int32_t SceneDataPack::MaterialCount() const { return mats ? static_cast<int32_t>(mats->mats.size()) : 0; }

bool SceneDataPack::HasMesh(int32_t group) const {
  return meshPack && group >= 0 && static_cast<std::size_t>(group) < meshPack->msg.size();
}

void SceneDataPack::Check() {
  int bad = 0;
  std::string first;
  auto fail = [&](const std::string& what) {
    if (bad++ == 0) first = what;
  };
  const int32_t materials = MaterialCount();
  for (std::size_t i = 0; i < instanceSceneAssets.size(); ++i) {
    const InstanceSceneAssets& a = instanceSceneAssets[i];
    // A bad instance render is only logged, not flagged: LoadRenderM tests the same ids again and
    // delivers null for the missing part.
    if (a.mid >= materials) fail("instance render " + std::to_string(i) + " names material " + std::to_string(a.mid));
    if (!HasMesh(a.meshA))
      fail("instance render " + std::to_string(i) + " names mesh group " + std::to_string(a.meshA));
  }
  renderOk.assign(renders.size(), 1);
  for (std::size_t r = 0; r < renders.size(); ++r) {
    const QTRenderInfo& info = renders[r];
    std::string fault;
    // A count above 4 sets the fault first, which keeps the material loop below from running past
    // the slots of Mats.
    if (info.SMC > 4)
      fault = "has " + std::to_string(info.SMC) + " sub-meshes (at most 4)";
    else if (!HasMesh(info.MeshID))
      fault = "names mesh group " + std::to_string(info.MeshID);
    for (int k = 0; fault.empty() && k < info.SMC; ++k)
      if (info.Mats[k] >= materials) fault = "names material " + std::to_string(info.Mats[k]);
    if (fault.empty()) continue;
    fail("SRP render " + std::to_string(r) + " " + fault);
    renderOk[r] = 0;
  }
  groupOk.assign(groups.size(), 1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const QTRenderGroupInfo& info = groups[g];
    bool ok = static_cast<std::size_t>(info.RenderOffset) + info.RenderCount <= renders.size();
    // Faults climb: one bad render makes its group unusable, and one bad group makes its prefab
    // unusable, hence the order renders, groups, prefabs.
    for (int k = 0; ok && k < info.RenderCount; ++k) ok = renderOk[info.RenderOffset + k] != 0;
    if (ok) continue;
    fail("SRP group " + std::to_string(g) + " has renders that are not there or unusable");
    groupOk[g] = 0;
  }
  prefabOk.assign(fabs.size(), 1);
  for (std::size_t p = 0; p < fabs.size(); ++p) {
    const QTPrefabInfo& info = fabs[p];
    // A count of 0 still needs one group: with GroupOffset 5 and GroupCount 0, `groups` must hold
    // at least 6. A count above 3 is rejected on the next line.
    const int used = info.GroupCount < 1 ? 1 : (info.GroupCount > 3 ? 3 : info.GroupCount);
    bool ok = info.GroupCount <= 3 && static_cast<std::size_t>(info.GroupOffset) + used <= groups.size();
    for (int k = 0; ok && k < used; ++k) ok = groupOk[info.GroupOffset + k] != 0;
    if (ok) continue;
    fail("SRP prefab " + std::to_string(p) + " has groups that are not there or unusable");
    prefabOk[p] = 0;
  }
  if (bad > 0)
    engine::Log::Error("scene data pack: " + std::to_string(bad) + " bad index(es) skipped, first: " + first);
}

void SceneDataPack::LoadRenderM(int32_t rid, Completion completion) {
  if (rid < 0 || static_cast<std::size_t>(rid) >= caches.size()) {
    if (completion) completion(RenderData{rid, nullptr, nullptr});
    return;
  }
  RenderCache& cache = caches[static_cast<std::size_t>(rid)];
  // A ready render is answered inside this call, a loading one from a later Poll, so callers must
  // cope with both.
  if (cache.state == 2) {
    if (completion) completion(RenderData{rid, cache.mesh.get(), cache.mate.get()});
    return;
  }
  const bool first = cache.state == 0;
  // Set before the loads start, because Refresh ignores a cache in state 0 and the material
  // callback may need it.
  if (first) cache.state = 1;
  // Keeps a render in pending_ only once, however often it is requested.
  if (!cache.queued) {
    cache.queued = true;
    pending_.push_back(rid);
  }
  // One completion is kept per render: a request made while it loads replaces the earlier one.
  cache.callback = std::move(completion);
  if (!first || _dispose) return;

  const InstanceSceneAssets& a = instanceSceneAssets[static_cast<std::size_t>(rid)];
  std::weak_ptr<char> alive = alive_;
  if (mats && a.mid < MaterialCount()) {
    mats->LoadMatAsync(
        a.mid,
        [this, alive](int32_t tag, int32_t) {
          // The token is tested first, since `_dispose` is a member and cannot be read once the
          // pack is gone. Refresh only records the result; the completion waits for Poll.
          if (!alive.expired() && !_dispose) Refresh(tag);
        },
        rid);
  } else {
    // With no material to wait for, the render still completes, with a null `mate`.
    cache.matDone = true;
  }
  if (HasMesh(a.meshA))
    meshPack->LoadMeshAsync(a.meshA, a.meshN, {}, rid);
  else
    cache.meshDone = true;
}

// Called from the material callback and from Poll. The two parts may arrive in either order, as
// each is recorded once under its own flag; returns true when both are in.
bool SceneDataPack::Refresh(int32_t rid) {
  RenderCache& cache = caches[static_cast<std::size_t>(rid)];
  if (cache.state != 1) return cache.state == 2;
  const InstanceSceneAssets& a = instanceSceneAssets[static_cast<std::size_t>(rid)];
  if (!cache.matDone && mats && a.mid < MaterialCount()) {
    const auto& slot = mats->materials[a.mid];
    if (slot.state == 2 || slot.state == 3) {
      cache.matDone = true;
      cache.mat = mats->GetMat(a.mid);
      auto* ex = engine::Object::New<MaterialEx>();
      // The render gets its own copy of the material, held by a MaterialEx that the pack owns
      // until Dispose. With no source, `mat` is left as constructed.
      if (engine::Material* source = cache.mat.get()) ex->mat = engine::Object::New<engine::Material>(*source);
      ex->NoCombine = true;
      ex->Initial();
      cache.mate = ex;
    }
  }
  if (!cache.meshDone) {
    if (!HasMesh(a.meshA)) {
      cache.meshDone = true;  // a group outside the mesh table answers none
    } else if (meshPack->meshs[a.meshA]) {
      cache.meshDone = true;
      cache.mesh = meshPack->MatchMesh(a.meshA, a.meshN);
    } else if (++cache.polls % kRetryPolls == 0) {
      // Only calls that find the mesh still absent count, so the group is asked for again on the
      // 600th, the 1200th and so on.
      meshPack->LoadMeshAsync(a.meshA, a.meshN, {}, rid);
    }
  }
  if (!cache.matDone || !cache.meshDone) return false;
  cache.state = 2;
  return true;
}

void SceneDataPack::Poll() {
  if (_dispose || pending_.empty()) return;
  // A completion may ask for more renders: those join the list for the next poll.
  std::vector<int32_t> work;
  work.swap(pending_);
  pending_.reserve(work.size());
  std::weak_ptr<char> alive = alive_;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const int32_t rid = work[i];
    if (!Refresh(rid)) {
      pending_.push_back(rid);
      continue;
    }
    RenderCache& cache = caches[static_cast<std::size_t>(rid)];
    cache.queued = false;
    // Moved out and cleared before it runs, because the completion may call Dispose, which would
    // otherwise reset the function while it executes.
    Completion done = std::move(cache.callback);
    cache.callback = nullptr;
    if (done) done(RenderData{rid, cache.mesh.get(), cache.mate.get()});
    // The completion may have destroyed or disposed the pack. The rest of `work` is then dropped
    // and no member is touched again.
    if (alive.expired() || _dispose) return;
  }
}

// A second call does nothing. Waiting completions are dropped uncalled. Of what the caches hold,
// only the MaterialEx objects made in Refresh are destroyed; the meshes came from meshPack and are
// left alone.
void SceneDataPack::Dispose() {
  if (_dispose) return;
  _dispose = true;
  if (mats) mats->Dispose();
  for (RenderCache& cache : caches) {
    if (MaterialEx* ex = cache.mate.get()) {
      ex->Dispose();
      engine::Object::DestroyImmediate(ex);
    }
    cache.mate = nullptr;
    cache.callback = nullptr;
  }
  pending_.clear();
}

}  // namespace ZRender
