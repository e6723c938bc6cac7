/*
 * Shows and hides a scene's game-object renders in two passes that share objBuffer. SubUpdate2
 * walks the tree from trees[0] and flags what the shared frustum sees; Update2 acts on those
 * flags, creating instances on demand and switching renderers. renders and objBuffer run in
 * parallel, and a node's element range indexes both. Prefabs arrive separately: LoadPrefabs starts
 * the first few, and each matched completion starts the next. While needLock is set, both passes
 * take the same lock.
 */
#include "world/bigworld/QuadTree3DRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "assets/loaders/SceneAssets.h"
#include "engine/content/Instantiate.h"
#include "engine/content/RegistryTypes.h"
#include "engine/core/RecordCodec.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "framework/core/CLog.h"
#include "world/FrustumCut.h"

namespace engine {

// The names returned by these four codecs are the strings RegisterType gives to TypeBuilder;
// change them together.
template <>
struct FieldCodec<ZRender::AABB> : RegistryRecordCodec<ZRender::AABB> {
  static std::string Name() { return "AABB"; }
};
template <>
struct FieldCodec<ZRender::LodQTree3DData> : RegistryRecordCodec<ZRender::LodQTree3DData> {
  static std::string Name() { return "LodQTree3DData"; }
};
template <>
struct FieldCodec<ZRender::QTRenderData> : RegistryRecordCodec<ZRender::QTRenderData> {
  static std::string Name() { return "QTRenderData"; }
};
template <>
struct FieldCodec<ZRender::QTGameObjectRender> : RegistryRecordCodec<ZRender::QTGameObjectRender> {
  static std::string Name() { return "QTGameObjectRender"; }
};

}  // namespace engine

namespace ZRender {

namespace {
// Deeper trees than this are malformed (a node naming an ancestor would loop forever).
constexpr int kMaxTreeDepth = 64;

// Compares x and z only, so a camera at any height over the box's footprint counts as inside.
// Callers use this to skip the plane test.
bool InsideGround(const engine::Vector3& p, const engine::Vector3& center, const engine::Vector3& extents) {
  return p.x >= center.x - extents.x && p.x <= center.x + extents.x && p.z >= center.z - extents.z &&
         p.z <= center.z + extents.z;
}
}  // namespace

// Time in ticks of 100 ns, so half a second is 5000000. A clock that is set replaces the engine's
// and must use the same unit, since Update2 compares differences with kBudgetTicks.
int64_t QuadTree3DRuntime::Now() const {
  if (clock) return clock();
  return static_cast<int64_t>(engine::Time::GetClock().NowSeconds() * 1e7);
}

void QuadTree3DRuntime::BeginFrameRendering() {
  if (!needLock) {
    Update2();
    return;
  }
  std::lock_guard lock(spin);
  needLock = false;  // the first locked run ends the split, also when it fails
  Update2();
}

void QuadTree3DRuntime::SubUpdate() {
  if (!needLock) {
    SubUpdate2();
    return;
  }
  std::lock_guard lock(spin);
  lp = FrustumCut::cameraPos;
  SubUpdate2();
}

void QuadTree3DRuntime::SubUpdate2() {
  // With an unchanged frustum the flags of the last cull stay valid, and Update2 goes on using
  // them.
  if (FrustumCut::SameFrustum) return;
  curTime = Now();
  if (trees.empty() || objBuffer.empty()) return;
  // The walk only sets flags, so without this reset the renders of a rejected subtree would stay
  // visible.
  for (QTGameObjectRender& o : objBuffer) o.state = false;
  Execute(trees[0]);
}

void QuadTree3DRuntime::Execute(const LodQTree3DData& node, int depth) {
  if (depth > kMaxTreeDepth) return;
  if (!InsideGround(FrustumCut::cameraPos, node.aabb.Center, node.aabb.Extents) &&
      FrustumCut::Culling2(FrustumCut::Planes2, node.aabb))
    return;
  if (node.eleCount > 0) Execute2(node.eleOffset, node.eleCount);
  if (node.nodeCount <= 0 || node.nodeOffset < 0) return;
  // The sum is made in 64 bits so that a large offset plus count cannot overflow, then cut to the
  // array. Offset 10 with count 8 in a tree of 15 nodes visits 10 to 14.
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(node.nodeOffset) + node.nodeCount,
                                        static_cast<int64_t>(trees.size()));
  for (int64_t i = node.nodeOffset; i < end; ++i) Execute(trees[static_cast<std::size_t>(i)], depth + 1);
}

void QuadTree3DRuntime::Execute2(int32_t start, int32_t count) {
  if (start < 0 || count <= 0) return;
  // Cut to the shorter of the two parallel arrays, as the loop indexes both with i.
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(start) + count,
                                        static_cast<int64_t>(std::min(renders.size(), objBuffer.size())));
  for (int64_t i = start; i < end; ++i) {
    const QTRenderData& r = renders[static_cast<std::size_t>(i)];
    QTGameObjectRender& o = objBuffer[static_cast<std::size_t>(i)];
    if (!InsideGround(FrustumCut::cameraPos, r.pos, r.extents) && FrustumCut::Culling(FrustumCut::Planes2, r.pos, r.extents))
      continue;
    o.state = true;
    // Lod() is null until Update2 has attached a DistanceLod, so a render's first cull only sets
    // its flag.
    if (ILod* lod = o.Lod()) lod->Compute(curTime);
  }
}

void QuadTree3DRuntime::Update2() {
  const int64_t t0 = Now();
  bool budget = true;
  int created = 0;
  const std::size_t n = std::min(renders.size(), objBuffer.size());
  for (std::size_t i = 0; i < n; ++i) {
    const QTRenderData& r = renders[i];
    QTGameObjectRender& o = objBuffer[i];
    if (!o.state) {
      // An instance made for one visible render brings its prefab's other renderers with it. A
      // hidden entry therefore looks up its renderer in an existing instance, without creating
      // one, so that it can be switched off.
      if (!o.renderer && r.instanceID >= 0 && static_cast<std::size_t>(r.instanceID) < GameBuffer.size()) {
        if (engine::Transform* t = GameBuffer[static_cast<std::size_t>(r.instanceID)].trans.get())
          if (engine::Transform* at = FindTransform(t, r.subID)) o.renderer = at->GetComponent<engine::Renderer>();
      }
      if (engine::Renderer* rend = o.renderer.get()) rend->setEnabled(false);
      if (auto* d = dynamic_cast<DistanceLod*>(o.Lod())) d->curLevel = -1;
    } else if (!o.renderer) {
      // A spent budget stops new attachments only; the loop still updates renders that have their
      // renderer. Skipped entries have no renderer yet, so a later pass tries them again.
      if (!budget) continue;
      // Null while the prefab is not loaded; the entry then stays unattached and is retried on the
      // next pass.
      if (engine::Transform* root = GetInstance(r.instanceID)) {
        engine::Transform* t = FindTransform(root, r.subID);
        engine::Renderer* rend = t ? t->GetComponent<engine::Renderer>() : nullptr;
        if (rend) {
          o.renderer = rend;
          rend->gameObject()->setLayer(root->gameObject()->layer());
          rend->setLightmapIndex(r.lightmapIndex);
          rend->setLightmapScaleOffset(r.lightmapOffset);
          DistanceLod* lod = t->GetComponent<DistanceLod>();
          o.lodOwner = lod;
          o.lod = lod;
          ++created;
          // The position and distances are filled in before ApplyLod runs below.
          if (lod) {
            lod->pos = r.pos;
            SetLod(lod, r.lod);
          }
          if (ILod* l = o.Lod())
            l->ApplyLod();
          else
            rend->setEnabled(true);
        }
      }
    } else {
      if (ILod* l = o.Lod())
        l->ApplyLod();
      else if (engine::Renderer* rend = o.renderer.get())
        rend->setEnabled(true);
    }
    // The clock is consulted only after something was attached, so even a slow pass can attach one
    // renderer. Once spent, the budget stays spent for the rest of the pass.
    if (created > 0 && budget) budget = Now() - t0 < kBudgetTicks;
  }
}

// Returns the instance's transform, creating the object on first use; renders with the same id
// share one slot. A bad id, an unknown prefab or one not yet loaded gives null and leaves the slot
// empty for another try.
engine::Transform* QuadTree3DRuntime::GetInstance(int32_t id) {
  if (InsData.empty() || id < 0 || static_cast<std::size_t>(id) >= InstanceCount()) return nullptr;
  if (GameBuffer.size() < InstanceCount()) GameBuffer.resize(InstanceCount());
  QTGInstance& slot = GameBuffer[static_cast<std::size_t>(id)];
  if (!slot.obj) {
    PrefabInstance rec;
    // Copied out instead of cast, because a record inside the byte buffer need not be aligned for
    // PrefabInstance.
    std::memcpy(&rec, InsData.data() + static_cast<std::size_t>(id) * sizeof(PrefabInstance), sizeof rec);
    if (rec.prefabID >= prefabs.size()) return nullptr;
    engine::GameObject* prefab = prefabs[rec.prefabID].get();
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::Instantiate(prefab);
    if (!go) return nullptr;
    engine::Transform* t = go->transform();
    t->setPosition(rec.trans.pos);
    t->setRotation(rec.trans.rotate);
    t->setLocalScale(rec.trans.scale);
    // A parent number out of range, or an empty parent, leaves the instance unparented with its
    // own layer. Otherwise it takes the parent's layer, which Update2 passes on to the renderers
    // it attaches.
    if (rec.parentID < Parents.size()) {
      if (engine::Transform* parent = Parents[rec.parentID].get()) {
        t->SetParent(parent);
        go->setLayer(parent->gameObject()->layer());
      }
    }
    slot.obj = go;
    slot.trans = t;
  }
  return slot.trans.get();
}

// Follows the packed child path down from root. For 0x312 the depth is 2, level 1 takes child 1
// and level 2 child 3. Depth 0 returns root itself, and a missing child gives null.
engine::Transform* QuadTree3DRuntime::FindTransform(engine::Transform* root, int32_t subID) {
  const uint64_t bits = static_cast<uint32_t>(subID);
  const int depth = static_cast<int>(bits & 15);
  for (int k = 1; k <= depth && root; ++k) {
    // The 32 bits hold child numbers for seven levels; deeper levels take child 0, which also
    // avoids shifting past the stored bits.
    const int child = 4 * k < 32 ? static_cast<int>((bits >> (4 * k)) & 15) : 0;
    root = child < root->childCount() ? root->GetChild(child) : nullptr;
  }
  return root;
}

// A record is four bytes, the level count and three whole-number distances: 2, 10, 30, 0 gives two
// levels with distances 10, 30 and 0. An index out of range leaves the component's own values.
void QuadTree3DRuntime::SetLod(DistanceLod* lod, int32_t index) {
  if (!lod || index < 0 || static_cast<std::size_t>(index) >= LodRecordCount()) return;
  const uint8_t* rec = lodData.data() + static_cast<std::size_t>(index) * 4;
  lod->LodCount = rec[0];
  for (std::size_t i = 0; i < 3; ++i) lod->distance[i] = static_cast<float>(rec[i + 1]);
}

void QuadTree3DRuntime::LoadPrefab(std::size_t index) {
  // The completion holds only a weak reference, so one that arrives after self_ has gone does
  // nothing.
  std::weak_ptr<QuadTree3DRuntime*> weak = self_;
  SceneAssets::LoadPrefabWithKey("scene/" + PrefabGuids[index], [weak](engine::GameObject* prefab, const std::string& key) {
    if (auto alive = weak.lock()) (*alive)->PrefabLoadCompelete(prefab, key);
  });
}

void QuadTree3DRuntime::LoadPrefabs() {
  if (PrefabGuids.empty()) return;
  const int level = engine::Application::QualityLevel();
  // Sets how many loads run side by side: 2 at quality level 0, 4 at level 1, otherwise 6, but no
  // more than there are guids.
  const std::size_t n = std::min<std::size_t>(level == 0 ? 2 : level == 1 ? 4 : 6, PrefabGuids.size());
  if (prefabs.size() < PrefabGuids.size()) prefabs.resize(PrefabGuids.size());
  // Set before the loop because a completion may run inside LoadPrefab and take the next index
  // from here. With ten guids at level 1, loads 0 to 3 start here and the first completion starts
  // 4.
  loadIndex = static_cast<int32_t>(n);
  for (std::size_t i = 0; i < n; ++i) LoadPrefab(i);
}

void QuadTree3DRuntime::PrefabLoadCompelete(engine::GameObject* prefab, const std::string& key) {
  std::size_t found = PrefabGuids.size();
  for (std::size_t i = 0; i < PrefabGuids.size(); ++i) {
    const std::string& g = PrefabGuids[i];
    // The key carries a folder prefix, so only its end is compared with the guid; the first match
    // wins.
    if (key.size() >= g.size() && key.compare(key.size() - g.size(), g.size(), g) == 0) {
      found = i;
      break;
    }
  }
  if (found == PrefabGuids.size()) {
    CLog::LogError("未能匹配guid:" + key);
    return;
  }
  if (prefabs.size() < PrefabGuids.size()) prefabs.resize(PrefabGuids.size());
  prefabs[found] = prefab;
  // Each matched completion, even one with a null prefab, starts one more load, which holds the
  // number in flight steady until the guids run out. The index advances before the call, so a
  // completion that runs at once does not start the same load twice.
  if (loadIndex >= 0 && static_cast<std::size_t>(loadIndex) < PrefabGuids.size()) {
    const auto next = static_cast<std::size_t>(loadIndex);
    ++loadIndex;
    LoadPrefab(next);
  }
}

void QuadTree3DRuntime::RegisterType() {
  // Makes repeated calls harmless: the types are registered once.
  if (engine::TypeRegistry::Find("QuadTree3DRuntime")) return;
  engine::TypeBuilder<AABB>("AABB").Field("Center", &AABB::Center).Field("Extents", &AABB::Extents);
  engine::TypeBuilder<LodQTree3DData>("LodQTree3DData")
      .Field("aabb", &LodQTree3DData::aabb)
      .Field("nodeCount", &LodQTree3DData::nodeCount)
      .Field("nodeOffset", &LodQTree3DData::nodeOffset)
      .Field("eleCount", &LodQTree3DData::eleCount)
      .Field("eleOffset", &LodQTree3DData::eleOffset);
  engine::TypeBuilder<QTRenderData>("QTRenderData")
      .Field("pos", &QTRenderData::pos)
      .Field("extents", &QTRenderData::extents)
      .Field("lightmapIndex", &QTRenderData::lightmapIndex)
      .Field("lightmapOffset", &QTRenderData::lightmapOffset)
      .Field("instanceID", &QTRenderData::instanceID)
      .Field("subID", &QTRenderData::subID)
      .Field("lod", &QTRenderData::lod);
  // Only the stored part of a render's state; what a cull finds is the runtime's own.
  engine::TypeBuilder<QTGameObjectRender>("QTGameObjectRender")
      .Field("pos", &QTGameObjectRender::pos)
      .Field("extents", &QTGameObjectRender::extents);
  // prefabs, GameBuffer and loadIndex are not registered, as LoadPrefabs and GetInstance build
  // them at run time.
  engine::TypeBuilder<QuadTree3DRuntime>("QuadTree3DRuntime")
      .Field("RenderBase", &QuadTree3DRuntime::RenderBase)
      .Field("InsData", &QuadTree3DRuntime::InsData)
      .Field("lodData", &QuadTree3DRuntime::lodData)
      .Field("renders", &QuadTree3DRuntime::renders)
      .Field("objBuffer", &QuadTree3DRuntime::objBuffer)
      .Field("Data", &QuadTree3DRuntime::Data)
      .Field("trees", &QuadTree3DRuntime::trees)
      .Field("needLock", &QuadTree3DRuntime::needLock)
      .Field("Parents", &QuadTree3DRuntime::Parents, "Transform[]")
      .Field("PrefabGuids", &QuadTree3DRuntime::PrefabGuids);
}

}  // namespace ZRender
