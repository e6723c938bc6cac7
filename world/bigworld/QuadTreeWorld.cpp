/*
 * Turns the quad-tree data of a big world into instanced draws and live scene objects. Initial
 * sizes the per-render, per-group and per-object tables and sets up the asset packs; MainUpdate
 * then culls, requests assets and draws, while Draw does the same without a cull, from the buffer
 * mainFrame selects. The tables are parallel and index-linked, so their sizes must stay as Initial
 * made them. Loading is a small state machine: a render's aState goes 0, 1 when requested, 2 when
 * its mesh arrives, and a group's LOD entry in InsLoad goes from 1 to 2 to 4 as its renders are
 * requested and become ready.
 */
#include "world/bigworld/QuadTreeWorld.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/graphics/Shader.h"
#include "framework/core/CLog.h"
#include "framework/core/MacroDefinition.h"
#include "world/DrawBuffer.h"
#include "world/FrustumCut.h"
#include "world/bigworld/ComplexEntityGroup.h"
#include "world/bigworld/WorldControl.h"

namespace ZRender {

namespace {
// Guards the fixed-size static tables; the setters ignore a layer outside them and the getters
// answer zero for it.
bool LayerInRange(int32_t layer) { return layer >= 0 && layer < QuadTreeWorld::kLayers; }
}  // namespace

// Takes a layer index. The value is kept for worlds initialised later and is passed at once to the
// current one, if it still exists. The maximum distance in w is left alone.
void QuadTreeWorld::SetLodG(int32_t layer, float x, float y, float z) {
  if (!LayerInRange(layer)) return;
  engine::Vector4& v = lods[static_cast<std::size_t>(layer)];
  v.x = x;
  v.y = y;
  v.z = z;
  if (auto control = currWorld.lock()) control->SetLod(layer, x, y, z);
}

void QuadTreeWorld::SetMaxDistanceG(int32_t layer, float distance) {
  if (!LayerInRange(layer)) return;
  lods[static_cast<std::size_t>(layer)].w = distance;
  if (auto control = currWorld.lock()) control->SetMaxDistance(layer, distance);
}

engine::Vector4 QuadTreeWorld::GetLodG(int32_t layer) {
  return LayerInRange(layer) ? lods[static_cast<std::size_t>(layer)] : engine::Vector4{};
}

float QuadTreeWorld::GetMaxDistanceG(int32_t layer) { return GetLodG(layer).w; }

void QuadTreeWorld::SetCullModeG(int32_t layer, CullMode mode) {
  if (LayerInRange(layer)) cullModes[static_cast<std::size_t>(layer)] = mode;
}

void QuadTreeWorld::ResetStaticsForTests() {
  // These are the starting values the tests rely on; a culling mask of -1 has all 32 layer bits
  // set.
  lodBias = 1.0f;
  occ = true;
  FrameNewDraw = 2;
  cullModes.fill(CullMode::Visible);
  lods.fill(engine::Vector4{});
  currWorld.reset();
  NewCull = false;
  QTLevel::CullingMask = -1;
  QTLevel::lightSD = 0.0f;
}

QuadTreeWorld::QuadTreeWorld() : alive_(std::make_shared<char>(0)) {
  // Half sizes, so the box spans 256 units per axis; DrawRenderers moves its centre to the camera.
  box.extents = engine::Vector3{128, 128, 128};
}

QuadTreeWorld::~QuadTreeWorld() { Dispose(); }

void QuadTreeWorld::LogOnce(const std::string& message) {
  // One flag serves all callers in this world, so only the first message is logged. The checks
  // that use it run while drawing and could otherwise repeat every frame.
  if (logged_) return;
  logged_ = true;
  engine::Log::Error(message);
}

void QuadTreeWorld::SetLayerState(int32_t layer, bool state) {
  // The layer wraps at 32, which keeps the shift defined: layer 33 addresses bit 1. The mask is
  // static, so the change reaches the levels of every world.
  const int32_t bit = static_cast<int32_t>(1u << (layer & 31));
  if (state)
    QTLevel::CullingMask |= bit;
  else
    QTLevel::CullingMask &= ~bit;
  // Without this, MainCull could keep the previous result for as long as the camera stands still.
  Changed = true;
}

// Takes a bit mask, unlike SetLodG, which takes an index: mask 12 (4 + 8) reaches the groups of
// layers 2 and 3.
void QuadTreeWorld::SetLod(int32_t layerMask, float x, float y, float z) {
  if (QuadTreeWorldData* data = worldData.get()) {
    for (InstanceGroup& g : data->insGroups) {
      if ((g.layerMask & layerMask) <= 0) continue;
      g.lods.x = x;
      g.lods.y = y;
      g.lods.z = z;
    }
  }
  Changed = true;
}

void QuadTreeWorld::SetMaxDistance(int32_t layerMask, float distance) {
  if (QuadTreeWorldData* data = worldData.get()) {
    for (InstanceGroup& g : data->insGroups)
      if ((g.layerMask & layerMask) > 0) g.lods.w = distance;
  }
  Changed = true;
}

void QuadTreeWorld::CreateInsBuffer(const std::vector<InstanceRender>& insRenders) {
  insrenders1.assign(insRenders.size(), InstanceRenderBuffer{});
  // The second set exists only when culling may run on its own thread. Otherwise insrenders2 stays
  // empty and drawing from it does nothing.
  const bool second = MacroDefinition::AllowCullThread;
  if (second) insrenders2.assign(insRenders.size(), InstanceRenderBuffer{});
  for (std::size_t r = 0; r < insRenders.size(); ++r) {
    // The non-grass bit goes into this world's copy; the asset's record, shared with any other
    // world over the same data, stays as authored.
    const bool isGrass = static_cast<int32_t>(r) < grass;
    InstanceRenderBuffer& b = insrenders1[r];
    b.maxCount = isGrass ? 128 : 16;
    b.render = insRenders[r];
    if (!isGrass) b.render.state |= 8;
    if (!second) continue;
    InstanceRenderBuffer& b2 = insrenders2[r];
    b2.maxCount = b.maxCount;
    b2.render = b.render;
    const uint8_t s = b.render.state;
    // Shadow storage depends on the state bits: grass gets 128 entries, other renders get 16 if
    // bit 2 is set and bit 4 is clear. State 2 gets 16, state 6 gets none.
    if (isGrass)
      b2.shadows.resize(128);
    else if ((s & 2) && !(s & 4))
      b2.shadows.resize(16);
  }
}

// Sets the world up from its asset, which may be null. The prefab queue is created even then,
// because other methods use it; without trees the remaining tables stay empty and the draw steps
// find nothing to do.
void QuadTreeWorld::Initial(QuadTreeWorldData* data) {
  worldData = data;
  prefabQueue = PrefabQueue::Create();
  if (data) prefabQueue->guids = data->PrefabGuids;
  prefabQueue->Initial();
  gBuffer = true;
  if (!data || data->qtrees.empty()) return;

  // Must be set before CreateInsBuffer, which tells grass from other renders by comparing their
  // index with it.
  grass = data->GrassEnd;
  CreateInsBuffer(data->insRenders);
  insrenders.assign(data->insRenders.size(), MeshRenderData{});
  for (InstanceGroup& g : data->insGroups) {
    const auto layer = static_cast<std::size_t>(g.layer & 31);
    g.layerMask = static_cast<int32_t>(1u << layer);
    const engine::Vector4& o = lods[layer];
    // The three LOD distances and the maximum distance are overridden separately. With a static
    // entry of (0, 0, 0, 500) the group keeps its authored distances from lsd but takes 500 as its
    // maximum. Zero or less means not set.
    if (o.z > 0) {
      g.lods.x = o.x, g.lods.y = o.y, g.lods.z = o.z;
    } else {
      g.lods.x = g.lsd.x, g.lods.y = g.lsd.y, g.lods.z = g.lsd.z;
    }
    g.lods.w = o.w > 0 ? o.w : g.maxSD;
  }
  // Three entries per group, one per LOD: LOD k of group g is at g * 3 + k, so group 4, LOD 2 is
  // entry 14.
  InsLoad.assign(data->insGroups.size() * 3, 0);
  qtlevels.assign(data->qtrees.size(), QTLevel{});
  for (std::size_t t = 0; t < data->qtrees.size(); ++t) {
    QTLevel& level = qtlevels[t];
    level.tree = data->qtrees[t];
    level.entities = t < data->entities.size() ? data->entities[t] : nullptr;
    if (level.entities) level.states.assign(level.entities->size(), 0);
    // The levels point at the asset's groups and at this world's InsLoad, so the asset and the
    // world must outlive them, and a later SetLod is seen without touching the levels.
    level.InsGroups = &data->insGroups;
    level.InsLoad = &InsLoad;
  }

  fabInstances = data->InsData;
  if (fabInstances) GameBuffer.assign(fabInstances->size(), GameobjectInstance{});
  fabrcs = data->InsRC;
  fabaid = fabrcs && fabrcs->size() > 0;
  if (data->others) {
    // A copy, because the cull changes the visibility bits in state. objBuffer runs parallel to
    // it, one entry per object render.
    renders.assign(data->others->begin(), data->others->end());
    objBuffer.assign(renders.size(), PrefabRender{});
  }

  // The mesh and material packs come first, since both the scene data pack and the effects below
  // are given them. An unreadable mesh table is logged and setup goes on.
  meshPack = std::make_shared<ZFramework::Data::SceneMeshPack>();
  if (!data->mesh.empty()) {
    try {
      meshPack->Initial(data->mesh);
    } catch (const std::exception& e) {
      engine::Log::Error("big world '" + data->name() + "': scene mesh table cannot be read: " + e.what());
    }
  }
  matPack = std::make_shared<ZFramework::Data::MatPack>();
  if (!data->mat.empty()) matPack->Load(data->mat);
  matPack->Initial();

  if (!data->srpIns.empty()) {
    dataPack = std::make_shared<SceneDataPack>();
    dataPack->mats = matPack;
    dataPack->meshPack = meshPack;
    dataPack->Load(data->srpIns);
    // Published before the entity group is created and initialised, so the group can find the pack
    // from the start.
    SrpEntityGroup::dataPack() = dataPack;
    srpEntity = std::make_unique<SrpEntityGroup>();
    srpEntity->Initial();
  }
  if (!data->ptcFab.empty()) {
    try {
      factory = std::make_unique<ZFramework::Data::ParticleFactory>();
      factory->Initial(data->ptcFab);
      particlePack = std::make_unique<ZFramework::Data::ParticlePack>();
      // The effect objects are linked by raw pointers. The members of this world own the targets,
      // which therefore have to stay alive as long as the effects are in use.
      particlePack->matPack = matPack.get();
      particlePack->meshBuf = meshPack.get();
      particlePack->Initial(data->particle);
      factory->particlePack = particlePack.get();
      factory->matPack = matPack.get();
      factory->meshBuffer = meshPack.get();
      insFactory = std::make_unique<ZFramework::Data::InsFactory>();
      insFactory->Initial(data->effCount);
      insFactory->factory = factory.get();
    } catch (const std::exception& e) {
      // The world draws on without its effects.
      engine::Log::Error("big world '" + data->name() + "': effects cannot be set up: " + e.what());
      // The root is a scene object that dropping the factory pointer would not necessarily
      // destroy, so it goes explicitly. The objects are then released users first: insFactory
      // points at factory, and factory points at particlePack.
      if (insFactory && insFactory->root) engine::Object::Destroy(insFactory->root->gameObject());
      insFactory.reset();
      factory.reset();
      particlePack.reset();
    }
  }
}

// Creates the property block on first use. Whatever leads to DrawSet or Record must have called
// it, as both dereference mpb.
void QuadTreeWorld::MainInitial() {
  if (!mpb) mpb = std::make_unique<engine::MaterialPropertyBlock>();
}

void QuadTreeWorld::MainUpdate() {
  if (_dispose) return;
  if (dataPack) dataPack->Poll();
  // The cull comes first so that the steps after it work on this frame's result: LOD entries
  // standing at 1 are requested in the same pass, and the objects and draws follow the new
  // visibility.
  MainCull();
  if (srpEntity) srpEntity->UpdateAsset();
  if (insFactory) insFactory->Update();
  LoadAssets();
  DrawOther();
  DrawRenderers(insrenders1);
  if (CastShadow && FrustumCut::CastShadow) DrawShadows(insrenders1, nullptr);
}

void QuadTreeWorld::Draw() {
  if (_dispose) return;
  if (dataPack) dataPack->Poll();
  LoadAssets();
  DrawOther();
  // mainFrame also serves as the visibility bit DrawOther tests, so objects and instanced draws
  // come from the same cull.
  DrawRenderers(mainFrame == 1 ? insrenders1 : insrenders2);
  if (CastShadow && FrustumCut::CastShadow) DrawShadows(mainFrame == 1 ? insrenders1 : insrenders2, nullptr);
}

void QuadTreeWorld::MainCull() {
  // While loading, the buffers keep what the last cull left in them.
  if (FrustumCut::IsLoading) return;
  if (!init) {
    init = true;
  } else if (FrustumCut::SameFrustum && FrustumCut::SameFrame > 2 && !Changed) {
    NewCull = false;
    return;
  }
  // Runs before the levels so that LODs whose meshes have arrived since the last cull already
  // stand at 4 when the trees are walked.
  UpdateAssetsState();
  Changed = false;
  NewCull = true;
  if (srpEntity) srpEntity->VisbleCount = 0;
  if (insFactory) insFactory->Clear();
  // Bit 1 marks an object render as visible in this cull. Clearing it, like resetting the counts
  // below, keeps results of the last cull from adding to the new ones.
  for (RenderInsData& r : renders) r.state &= ~1;
  for (InstanceRenderBuffer& b : insrenders1) b.ResetCounts();

  std::array<engine::Vector4, 5> shadowPlanes{};
  std::array<engine::Vector3, 5> shadowPlanes2{};
  bool shadow = false;
  if (CastShadow && FrustumCut::CastShadow) {
    // The plane count is limited to 0 to 5, the size of the local arrays; a count of 7 copies five
    // planes.
    const int n = FrustumCut::SPC < 0 ? 0 : (FrustumCut::SPC > 5 ? 5 : FrustumCut::SPC);
    for (int j = 0; j < n; ++j) {
      const engine::Plane& p = FrustumCut::shadowPlanes[static_cast<std::size_t>(j)];
      shadowPlanes[static_cast<std::size_t>(j)] = engine::Vector4{p.normal.x, p.normal.y, p.normal.z, p.distance};
      // With absolute normals, a box's reach along a plane is a plain dot product with its
      // extents: normal (-0.6, 0, 0.8) becomes (0.6, 0, 0.8), and extents of (1, 1, 1) reach 1.4.
      shadowPlanes2[static_cast<std::size_t>(j)] =
          engine::Vector3{std::fabs(p.normal.x), std::fabs(p.normal.y), std::fabs(p.normal.z)};
    }
    // Kept squared so that it compares with squared distances without a root: 50 is stored as
    // 2500.
    QTLevel::lightSD = FrustumCut::ShadowDistance * FrustumCut::ShadowDistance;
    shadow = true;
  }
  for (QTLevel& level : qtlevels) {
    if (!level.entities || !level.tree) continue;
    FrustumCut::GetViewPlane(FrustumCut::sourcePlanes.get(), level.cullingPlanes, 0.3f, 1000.0f);
    for (std::size_t j = 0; j < 6; ++j) {
      const engine::Vector4& p = level.cullingPlanes[j];
      level.cullingPlanes2[j] = engine::Vector3{std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)};
    }
    std::fill(level.states.begin(), level.states.end(), 0);
    level.shadowPlanes = shadowPlanes;
    level.shadowPlanes2 = shadowPlanes2;
    level.CastShadow = shadow;
    level.spc = FrustumCut::SPC;
    level.TanHalfFov = FrustumCut::TanHalfFov;
    level.occlusion = false;
    level.camPos = FrustumCut::cameraPos;
    level.InsBuffers = &insrenders1;
    level.games = renders.empty() ? nullptr : &renders;
    level.srp = srpEntity.get();
    level.factory = insFactory.get();
    level.frame = 1;
    level.sGroup = srpEntity != nullptr;
    level.Execute();
  }
  if (srpEntity) srpEntity->CullDone();
}

// Raises a LOD from requested (2) to ready (4) once every render it names has its mesh. One
// missing render holds the whole LOD back, and a LOD that names no renders is ready at once.
void QuadTreeWorld::UpdateAssetsState() {
  const QuadTreeWorldData* data = worldData.get();
  if (!data) return;
  for (std::size_t g = 0; g < data->insGroups.size(); ++g) {
    for (int k = 0; k < 3; ++k) {
      uint8_t& s = InsLoad[g * 3 + static_cast<std::size_t>(k)];
      if (s != 2) continue;
      const InsRenderInfo& lod = data->insGroups[g].Lod(k);
      bool ready = true;
      for (int i = 0; i < lod.max && ready; ++i) ready = insrenders[lod.index.buf[i]].aState == 2;
      if (ready) s = 4;
    }
  }
}

void QuadTreeWorld::RequestRender(int32_t r) {
  // Set before the request is made, so that neither LoadAssets nor DrawRenderers asks again, and a
  // completion that ran inside the call would not have its 2 overwritten.
  insrenders[static_cast<std::size_t>(r)].aState = 1;
  if (!dataPack) return;
  std::weak_ptr<char> alive = alive_;
  dataPack->LoadRenderM(r, [this, alive](const RenderData& d) {
    // The token is tested first because it does not need this object: Dispose, which the
    // destructor also calls, drops it, and only while it lives may _dispose be read.
    if (!alive.expired() && !_dispose) InsRenderBack(d);
  });
}

void QuadTreeWorld::LoadAssets() {
  const QuadTreeWorldData* data = worldData.get();
  if (!data || !dataPack) return;
  for (std::size_t g = 0; g < data->insGroups.size(); ++g) {
    for (int k = 0; k < 3; ++k) {
      uint8_t& s = InsLoad[g * 3 + static_cast<std::size_t>(k)];
      if (s != 1) continue;
      const InsRenderInfo& lod = data->insGroups[g].Lod(k);
      // Renders can be shared between LODs and groups; those already requested or loaded are
      // passed over.
      for (int i = 0; i < lod.max; ++i)
        if (insrenders[lod.index.buf[i]].aState == 0) RequestRender(lod.index.buf[i]);
      s = 2;
    }
  }
}

// Completion of RequestRender. A result without a mesh or with an ID outside the table is dropped,
// so its render stays at aState 1, is not drawn and is not requested again here.
void QuadTreeWorld::InsRenderBack(const RenderData& d) {
  if (!d.mesh || d.ID < 0 || static_cast<std::size_t>(d.ID) >= insrenders.size()) return;
  MeshRenderData& m = insrenders[static_cast<std::size_t>(d.ID)];
  m.aState = 2;
  m.mesh = d.mesh;
  m.mate = d.matex;
}

// Records no draws itself: it switches the scene objects on and off to match the cull, creating an
// object when it is first visible.
void QuadTreeWorld::DrawOther() {
  if (renders.empty() || !fabInstances) return;
  const QuadTreeWorldData* data = worldData.get();
  if (!data) return;
  const int64_t t = static_cast<int64_t>(engine::Time::GetClock().NowSeconds() * 1000.0);
  upTime = t;
  for (std::size_t i = 0; i < renders.size(); ++i) {
    const RenderInsData& r = renders[i];
    // Both checks come before any indexing, since the record leads on to the instance, its prefab
    // state and its object by stored numbers.
    if (!data->OtherUsable(static_cast<int32_t>(i))) continue;
    const int32_t o = r.instanceID;
    if (!data->InstanceUsable(o)) continue;
    const int32_t f = (*fabInstances)[static_cast<std::size_t>(o)].prefabID;
    PrefabQueue::PrefabState& ps = prefabQueue->states[static_cast<std::size_t>(f)];
    GameobjectInstance& inst = GameBuffer[static_cast<std::size_t>(o)];
    if ((r.state & mainFrame) == 0) {
      // Templates of hidden objects are asked for ahead of time, so that one may be ready when its
      // object comes into view. The object itself is not created here.
      if (ps.state == 0) prefabQueue->GetPrefab(f);
      if (objBuffer[i].coms > 0 && inst.go && inst.go->activeSelf()) inst.go->SetActive(false);
      continue;
    }
    // Stamped in milliseconds for visible objects only, so a template's useTime tells when it was
    // last needed.
    ps.useTime = t;
    if (objBuffer[i].coms == 0) {
      engine::Transform* transform = nullptr;
      // Zero means there is no instance yet, for example because its template is still loading.
      // coms stays 0, so the next pass tries again.
      if (GetInstance(o, &transform) == 0) continue;
      std::vector<engine::Renderer*> found =
          transform ? transform->gameObject()->GetComponentsInChildren<engine::Renderer>(true)
                    : std::vector<engine::Renderer*>{};
      const int32_t id = r.renderID;
      engine::Renderer* renderer =
          id >= 0 && static_cast<std::size_t>(id) < found.size() ? found[static_cast<std::size_t>(id)] : nullptr;
      if (!renderer && transform)
        LogOnce("big world: object render " + std::to_string(i) + " names renderer " + std::to_string(id) +
                " of an instance with " + std::to_string(found.size()));
      objBuffer[i].renderer = renderer;
      // Set even if the renderer was not found, so the search through the children is done once
      // per record.
      objBuffer[i].coms = 1;
      if (renderer) renderer->setShadowCastingMode(engine::ShadowCastingMode::Off);
    }
    if (inst.go && !inst.go->activeSelf()) inst.go->SetActive(true);
  }
}

// Returns 1 and the transform if the instance exists or could be created now, and 0 otherwise, in
// which case a later call may succeed. Without gBuffer it is a plain lookup that creates nothing.
int32_t QuadTreeWorld::GetInstance(int32_t objID, engine::Transform** transform) {
  if (transform) *transform = nullptr;
  if (!gBuffer) {
    if (objID < 0 || static_cast<std::size_t>(objID) >= GameBuffer.size()) return 0;
    if (transform) *transform = GameBuffer[static_cast<std::size_t>(objID)].transform.get();
    return GameBuffer[static_cast<std::size_t>(objID)].state;
  }
  if (objID < 0 || static_cast<std::size_t>(objID) >= GameBuffer.size()) {
    CLog::LogError("数据错误");
    return 0;
  }
  GameobjectInstance& rec = GameBuffer[static_cast<std::size_t>(objID)];
  // An instance is created once. If its object has been destroyed since, the call still returns 1
  // but the transform is null, so callers have to test it.
  if (rec.state != 0) {
    if (transform) *transform = rec.transform.get();
    return 1;
  }
  const PrefabInstance& pi = (*fabInstances)[static_cast<std::size_t>(objID)];
  engine::GameObject* prefab = prefabQueue->GetPrefab(pi.prefabID);
  if (!prefab) return 0;
  engine::GameObject* go = engine::Instantiate(prefab);
  if (!go) return 0;
  engine::Transform* tr = go->transform();
  engine::Transform* parent =
      pi.parentID < Parents.size() ? Parents[pi.parentID].get() : nullptr;
  if (parent) {
    tr->SetParent(parent, true);
    go->setLayer(parent->gameObject()->layer());
  } else {
    // Objects without a parent are remembered here, for Dispose to destroy.
    made_.push_back(go);
  }
  // Position and rotation are set in world space after parenting, so the parent's pose does not
  // shift them. The scale is local and therefore combines with the parent's.
  tr->setPosition(pi.trans.pos);
  tr->setRotation(engine::Quaternion{pi.trans.rotate.x, pi.trans.rotate.y, pi.trans.rotate.z, pi.trans.rotate.w});
  tr->setLocalScale(pi.trans.scale);
  rec.go = go;
  rec.transform = tr;
  // The record is complete from here on, so later calls for the same object return early instead
  // of making a second copy.
  rec.state = 1;
  if (fabaid && static_cast<std::size_t>(objID) < fabrcs->size() && worldData->RangeUsable(objID)) {
    const PrefabInstanceRC& rc = (*fabrcs)[static_cast<std::size_t>(objID)];
    const int layer = go->layer();
    // Inactive children are included, because records are matched to renderers by position and a
    // skipped one would shift the rest.
    std::vector<engine::Renderer*> found = go->GetComponentsInChildren<engine::Renderer>(true);
    for (int32_t k = 0; k < rc.renderCount; ++k) {
      if (static_cast<std::size_t>(k) >= found.size()) {
        LogOnce("big world: instance " + std::to_string(objID) + " has " + std::to_string(found.size()) +
                " renderers, its records name " + std::to_string(rc.renderCount));
        break;
      }
      engine::Renderer* rd = found[static_cast<std::size_t>(k)];
      // With renderStart 40 and renderCount 3, renderers 0, 1 and 2 take the lightmap settings of
      // records 40, 41 and 42.
      const RenderInsData& src = renders[static_cast<std::size_t>(rc.renderStart + k)];
      rd->gameObject()->setLayer(layer);
      rd->setLightmapIndex(src.lightmapIndex);
      rd->setLightmapScaleOffset(src.lightmapOffset);
      rd->setShadowCastingMode(engine::ShadowCastingMode::Off);
    }
  }
  // The callback is handed the template, not the new copy.
  if (CreateNew) CreateNew(prefab);
  if (transform) *transform = tr;
  return 1;
}

void QuadTreeWorld::DrawRenderers(std::vector<InstanceRenderBuffer>& buffers) {
  prez = &DrawBuffer::PreZ();
  opaque = &DrawBuffer::AftOpaque();
  alpha = &DrawBuffer::AlphaTest();
  box.center = FrustumCut::cameraPos;
  if (buffers.empty()) return;
  int32_t firstDraws = 0;
  // Starts past the grass renders, which come first in the table and are not drawn here. Both
  // sizes are checked because insrenders2 may be empty.
  for (std::size_t r = static_cast<std::size_t>(grass < 0 ? 0 : grass); r < insrenders.size() && r < buffers.size();
       ++r) {
    MeshRenderData& m = insrenders[r];
    if (m.aState == 0) {
      RequestRender(static_cast<int32_t>(r));
    } else if (m.aState == 2) {
      if (m.draw == 1) {
        // A render that has been drawn before does not count against the limit below.
        DrawWithCmd(buffers[r], static_cast<int32_t>(r));
      } else if (firstDraws < FrameNewDraw) {
        m.draw = 1;
        DrawWithCmd(buffers[r], static_cast<int32_t>(r));
        ++firstDraws;
      }
    }
  }
}

// Puts one bucket into the command buffers, using the property values already in mpb. A pre-Z
// material is recorded twice, pass 1 into the depth buffer's commands and pass 0 into the
// alpha-test ones; others go into opaque once.
void QuadTreeWorld::Record(engine::Mesh* mesh, int subMesh, engine::Material* material, bool preZ,
                           const std::vector<engine::Matrix4x4>& matrices, int count) {
  // One draw holds at most InstanceMaxCount instances; a larger bucket is drawn in slices whose
  // per-instance arrays follow the matrices.
  constexpr int kMax = 511;
  // The bucket's storage may be longer than its use, so count and not the vector's size decides
  // what is drawn; the vector must hold at least count matrices.
  const std::span<const engine::Matrix4x4> all(matrices.data(), static_cast<std::size_t>(count));
  if (count <= kMax) {
    if (preZ) {
      prez->DrawMeshInstanced(mesh, subMesh, material, 1, all, count, mpb.get());
      alpha->DrawMeshInstanced(mesh, subMesh, material, 0, all, count, mpb.get());
    } else {
      opaque->DrawMeshInstanced(mesh, subMesh, material, 0, all, count, mpb.get());
    }
    return;
  }
  // The slices' values are written into storage the world keeps, so drawing a large bucket
  // every frame allocates nothing once warm.
  slice_ = *mpb;
  const int idIndex = engine::Shader::PropertyToID("_Index");
  const int idLight = engine::Shader::PropertyToID("_LightmapST");
  const engine::ShaderValue* indexValue = mpb->Find(idIndex);
  const engine::ShaderValue* lightValue = mpb->Find(idLight);
  // An array DrawSet did not set for this bucket comes back null and is left out of the slices.
  const auto* index = indexValue ? std::get_if<std::vector<engine::Vector4>>(indexValue) : nullptr;
  const auto* light = lightValue ? std::get_if<std::vector<engine::Vector4>>(lightValue) : nullptr;
  auto slice = [&](int id, const std::vector<engine::Vector4>& v, int start, int n) {
    // Both ends are limited to the array, so a short one yields fewer values instead of a read
    // past its end: with 600 values, the slice starting at 511 gets 89 and the one at 1022 gets
    // none.
    const std::size_t b = std::min(static_cast<std::size_t>(start), v.size());
    const std::size_t e = std::min(static_cast<std::size_t>(start + n), v.size());
    slice_.SetVectorArray(id, v.data() + b, e - b);
  };
  // A bucket of 1200 is drawn as 511, 511 and 178 instances, starting at 0, 511 and 1022.
  for (int start = 0; start < count; start += kMax) {
    const int n = count - start < kMax ? count - start : kMax;
    if (index) slice(idIndex, *index, start, n);
    if (light) slice(idLight, *light, start, n);
    const auto part = all.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(n));
    if (preZ) {
      prez->DrawMeshInstanced(mesh, subMesh, material, 1, part, n, &slice_);
      alpha->DrawMeshInstanced(mesh, subMesh, material, 0, part, n, &slice_);
    } else {
      opaque->DrawMeshInstanced(mesh, subMesh, material, 0, part, n, &slice_);
    }
  }
}

// Draws the plain, lightmapped and light-probe buckets of one render, each with its own material
// variant; mirrored picks the variants for flipped instances. Bit 8 of state, set by
// CreateInsBuffer, decides whether the _Index values go along.
void QuadTreeWorld::DrawSet(const RenderCBuffer& set, engine::Mesh* mesh, MaterialEx& mate, bool mirrored,
                            uint8_t subMesh, uint8_t state) {
  const bool nonGrass = (state & 8) != 0;
  const bool preZ = mate.prez;
  if (set.normal.count > 0) {
    engine::Material* m = mirrored ? mate.fmat() : mate.Normal();
    if (!m) return;
    mpb->Clear();
    if (nonGrass) mpb->SetVectorArray("_Index", set.normal.indexs);
    Record(mesh, subMesh, m, preZ, set.normal.renders, set.normal.count);
  }
  if (set.lightmap.count > 0) {
    engine::Material* m = mirrored ? mate.LightmapOnF() : mate.LightmapOn();
    if (!m) return;
    // The block is shared by the buckets, so each one clears it first; otherwise the lightmap
    // offsets would still be attached to the light-probe draw that follows.
    mpb->Clear();
    mpb->SetVectorArray("_LightmapST", set.lightmap.lightST);
    if (nonGrass) mpb->SetVectorArray("_Index", set.lightmap.indexs);
    Record(mesh, subMesh, m, preZ, set.lightmap.renders, set.lightmap.count);
  }
  if (set.lightprob.count > 0) {
    engine::Material* m = mirrored ? mate.LightmapProbF() : mate.LightmapProb();
    if (!m) return;
    mpb->Clear();
    if (nonGrass) mpb->SetVectorArray("_Index", set.lightprob.indexs);
    Record(mesh, subMesh, m, preZ, set.lightprob.renders, set.lightprob.count);
  }
}

void QuadTreeWorld::DrawWithCmd(const InstanceRenderBuffer& buffer, int32_t index) {
  MeshRenderData& m = insrenders[static_cast<std::size_t>(index)];
  engine::Mesh* mesh = m.mesh.get();
  MaterialEx* mate = m.mate.get();
  // The table holds handles, so the mesh or material can be gone although aState is 2.
  if (!mesh || !mate) return;
  MainInitial();
  DrawSet(buffer.front, mesh, *mate, false, buffer.render.subMesh, buffer.render.state);
  DrawSet(buffer.flip, mesh, *mate, true, buffer.render.subMesh, buffer.render.state);
}

void QuadTreeWorld::DrawShadowsOnly(const InstanceRenderBuffer& buffer) {
  if (buffer.sCount < 1) return;
  MainInitial();
  if (buffer.sCount > 32 && tempBuffer.empty()) tempBuffer.resize(32);
  const int32_t chunks = (buffer.sCount + 31) / 32;
  for (int32_t c = 0; c < chunks; ++c) mpb->Clear();
}

void QuadTreeWorld::DrawShadows(std::vector<InstanceRenderBuffer>& buffers, ComplexEntityGroup* building) {
  for (const InstanceRenderBuffer& b : buffers) DrawShadowsOnly(b);
  if (building) {
    MainInitial();
    building->DrawShadow(*mpb);
  }
}

void QuadTreeWorld::OnEnable() {
  // Forces a full cull next time, since the view may be unchanged while the world was off.
  Changed = true;
  if (srpEntity && srpEntity->Root) srpEntity->Root->gameObject()->SetActive(true);
  if (insFactory && insFactory->root) insFactory->root->gameObject()->SetActive(true);
}

void QuadTreeWorld::OnDisable() {
  Changed = true;
  if (srpEntity && srpEntity->Root) srpEntity->Root->gameObject()->SetActive(false);
  if (insFactory && insFactory->root) insFactory->root->gameObject()->SetActive(false);
}

void QuadTreeWorld::Dispose() {
  // Makes a second call harmless: the owner may dispose the world early and the destructor calls
  // this again.
  if (_dispose) return;
  _dispose = true;
  // Dropped ahead of the releases below, so a load that completes during or after them finds the
  // token expired and leaves this world alone.
  alive_.reset();
  if (prefabQueue) prefabQueue->Dispose();
  if (srpEntity) srpEntity->Dispose();
  if (factory) factory->Dispose();
  if (particlePack) particlePack->_dispose = true;
  // Materials of a world without a scene data pack are this world's to release.
  if (matPack && !dataPack) matPack->Dispose();
  if (meshPack) meshPack->_dispose = true;
  if (insFactory && insFactory->root) engine::Object::Destroy(insFactory->root->gameObject());
  for (auto& go : made_)
    if (go) engine::Object::Destroy(go.get());
  made_.clear();
}

}  // namespace ZRender
