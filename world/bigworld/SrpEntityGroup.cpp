/*
 * Turns the entities placed by a cull into pooled scene objects and streams in the meshes and
 * materials they need. The calls build on each other: Clear, then AddMatrix per visible entity,
 * then CullDone, with UpdateAsset finishing what was still loading. AddMatrix picks a group,
 * ApplyGroup fills one slot per render, and Apply writes that slot to its scene object. Slots 0 to
 * VisbleCount - 1 are the live ones, and AssetBuffer runs parallel to the pack's renders.
 */
#include "world/bigworld/SrpEntityGroup.h"

#include <string>

#include "engine/core/Log.h"

namespace ZRender {

namespace {
// Every 600th refresh that still finds no mesh asks the mesh pack for it again.
constexpr int32_t kRetryPolls = 600;
}

// Nothing else owns alive_, so the weak copies held by material callbacks expire together with the
// pool.
SrpEntityGroup::SrpEntityGroup() : alive_(std::make_shared<char>(0)) {}
SrpEntityGroup::~SrpEntityGroup() = default;

void SrpEntityGroup::LogOnce(bool& flag, const std::string& message) {
  if (flag) return;
  flag = true;
  engine::Log::Error(message);
}

std::shared_ptr<SceneDataPack>& SrpEntityGroup::dataPack() {
  static auto* slot = new std::shared_ptr<SceneDataPack>();
  return *slot;
}

// Needs dataPack() filled beforehand; with an empty slot, AddMatrix and UpdateAsset return at
// once. Existing entries in ors are kept, so scene objects made earlier are reused.
void SrpEntityGroup::Initial() {
  pack_ = dataPack();
  AssetBuffer.assign(pack_ ? pack_->renders.size() : 0, RenderAssets{});
  buffers.assign(kPool, RenderBuffer{});
  if (ors.empty()) ors.assign(kPool, ObjetRender{});
  auto* root = engine::GameObject::Create("SRP");
  Root = root->transform();
}

// Requests a group's renders once. Only UpdateAsset raises the group to state 2, so GroupReady
// stays false until then even if every asset was already there. A render shared with another group
// is not requested twice.
void SrpEntityGroup::Ensure(int32_t g) {
  QTRenderGroupInfo& group = pack_->groups[static_cast<std::size_t>(g)];
  if (group.state != 0) return;
  group.state = 1;
  for (int32_t k = 0; k < group.RenderCount; ++k) {
    const int32_t r = group.RenderOffset + k;
    if (AssetBuffer[static_cast<std::size_t>(r)].state == 0) {
      LoadAssetAsync(r);
      WaitMesh = true;
    }
  }
}

void SrpEntityGroup::LoadAssetAsync(int32_t r) {
  RenderAssets& a = AssetBuffer[static_cast<std::size_t>(r)];
  const QTRenderInfo& info = pack_->renders[static_cast<std::size_t>(r)];
  // State and the null-filled material list are set before any request, because RefreshAsset skips
  // entries outside state 1 and writes into that list by index.
  a.state = 1;
  a.materials.assign(info.SMC, nullptr);
  a.matCount = 0;
  std::weak_ptr<char> alive = alive_;
  for (int32_t k = 0; k < info.SMC; ++k) {
    // Tags r × 65536 + k, unsigned 32-bit.
    const uint32_t tag = static_cast<uint32_t>(r) * 65536u + static_cast<uint32_t>(k);
    pack_->mats->LoadMatAsync(
        info.Mats[k],
        [this, alive](int32_t t, int32_t) {
          // For r = 40000 and k = 1 the tag is 2621440001, negative as int32_t; shifting the
          // unsigned value still gives 40000. alive is tested first because the pool itself may be
          // gone.
          if (!alive.expired() && !_dispose) RefreshAsset(static_cast<int32_t>(static_cast<uint32_t>(t) >> 16));
        },
        static_cast<int32_t>(tag));
  }
  pack_->meshPack->LoadMeshAsync(info.MeshID, info.MeshName, {}, 0);
  // The mesh request carries no callback, so this picks up what is already loaded and later
  // refreshes do the rest.
  RefreshAsset(r);
}

bool SrpEntityGroup::RefreshAsset(int32_t r) {
  if (r < 0 || static_cast<std::size_t>(r) >= AssetBuffer.size()) return false;
  RenderAssets& a = AssetBuffer[static_cast<std::size_t>(r)];
  if (a.state != 1) return a.state == 2;
  const QTRenderInfo& info = pack_->renders[static_cast<std::size_t>(r)];
  auto& table = pack_->mats->materials;
  // Recounted from zero on each call, so repeated completions cannot count a material twice.
  a.matCount = 0;
  for (int32_t k = 0; k < info.SMC; ++k) {
    const auto& slot = table[info.Mats[k]];
    if (slot.state != 2 && slot.state != 3) continue;
    a.materials[static_cast<std::size_t>(k)] = pack_->mats->GetMat(info.Mats[k]);
    ++a.matCount;
  }
  // The match is made once, when the mesh slot fills. A null match still sets meshDone: the render
  // becomes ready and Show keeps its renderer off.
  if (!a.meshDone) {
    if (pack_->meshPack->meshs[info.MeshID]) {
      a.meshDone = true;
      a.mesh = pack_->meshPack->MatchMesh(info.MeshID, info.MeshName);
    } else if (++a.polls % kRetryPolls == 0) {
      pack_->meshPack->LoadMeshAsync(info.MeshID, info.MeshName, {}, 0);
    }
  }
  if (!a.meshDone || a.matCount < info.SMC) return false;
  a.state = 2;
  return true;
}

void SrpEntityGroup::AddMatrix(const engine::Matrix4x4& matrix, int32_t type, int32_t id, float sh) {
  if (!pack_ || _dispose) return;
  // Only the low 12 bits count here: type 0x5003 names prefab 3.
  const int32_t pi = type & 0xFFF;
  if (static_cast<std::size_t>(pi) >= pack_->fabs.size() || !pack_->prefabOk[static_cast<std::size_t>(pi)] ||
      id < 0 || static_cast<std::size_t>(id) >= pack_->offsets.size()) {
    LogOnce(loggedIndex_, "SRP entity " + std::to_string(type) + "/" + std::to_string(id) +
                              " names a prefab or light slot that is not there: skipped");
    return;
  }
  const QTPrefabInfo& p = pack_->fabs[static_cast<std::size_t>(pi)];
  const int32_t g0 = p.GroupOffset, g1 = g0 + 1, g2 = g0 + 2;
  const int32_t base = pack_->offsets[static_cast<std::size_t>(id)];
  // Each level has its own run of light slots. With base 100, ro1 4 and ro2 7, the groups start at
  // slots 100, 104 and 107, so a group must always be paired with its own start.
  const int32_t l1 = base + p.ro1, l2 = base + p.ro2;
  int32_t group = -1, light = base;
  auto use = [&](int32_t g, int32_t l) {
    group = g;
    light = l;
  };
  // Thresholds are tested from lod.x downwards. Only the wanted level is requested; another level
  // stands in if it is already loaded. With none ready the wanted group is placed anyway, hidden,
  // so that UpdateAsset can show it later. Below the last threshold group stays -1 and nothing is
  // placed.
  if (p.GroupCount > 2) {
    if (sh >= p.lod.x) {
      Ensure(g0);
      if (GroupReady(g0)) use(g0, base);
      else if (GroupReady(g1)) use(g1, l1);
      else if (GroupReady(g2)) use(g2, l2);
      else use(g0, base);
    } else if (sh >= p.lod.y) {
      Ensure(g1);
      if (GroupReady(g1)) use(g1, l1);
      else if (GroupReady(g2)) use(g2, l2);
      else if (GroupReady(g0)) use(g0, base);
      else use(g1, l1);
    } else if (sh >= p.lod.z) {
      Ensure(g2);
      if (GroupReady(g2)) use(g2, l2);
      else if (GroupReady(g1)) use(g1, l1);
      else if (GroupReady(g0)) use(g0, base);
      else use(g2, l2);
    }
  } else if (p.GroupCount == 2) {
    if (sh >= p.lod.x) {
      Ensure(g0);
      if (!GroupReady(g0) && GroupReady(g1)) use(g1, l1);
      else use(g0, base);
    } else if (sh >= p.lod.y) {
      Ensure(g1);
      if (GroupReady(g1)) use(g1, l1);
      else if (GroupReady(g0)) use(g0, base);
      else use(g1, l1);
    }
  } else if (sh >= p.lod.x) {
    Ensure(g0);
    use(g0, base);
  }
  if (group >= 0) ApplyGroup(matrix, p.layer, group, light);
}

void SrpEntityGroup::ApplyGroup(const engine::Matrix4x4& matrix, int32_t layer, int32_t group, int32_t light) {
  const QTRenderGroupInfo& g = pack_->groups[static_cast<std::size_t>(group)];
  // Light slots advance with the renders: a group of three starting at slot 104 uses 104, 105 and
  // 106.
  for (int32_t k = 0; k < g.RenderCount; ++k, ++light) {
    if (VisbleCount >= kPool) {
      LogOnce(loggedFull_, "SRP entity pool full: more than 1024 renders in one cull, the rest are not shown");
      return;
    }
    const int32_t r = g.RenderOffset + k;
    local = pack_->renders[static_cast<std::size_t>(r)].trans;
    RenderBuffer& b = buffers[static_cast<std::size_t>(VisbleCount)];
    b.matrix = matrix * local;
    b.rid = r;
    b.dataId = light;
    b.layer = layer;
    Apply(b, VisbleCount);
    ++VisbleCount;
  }
}

void SrpEntityGroup::Show(ObjetRender& o, const RenderAssets& assets) {
  o.renderer->setEnabled(assets.mesh.get() != nullptr);
  // Cleared even without a mesh, since loading has finished and UpdateAsset need not visit this
  // object again.
  o.noMesh = false;
  o.filter->setSharedMesh(assets.mesh.get());
  o.renderer->setSharedMaterials(assets.materials);
}

void SrpEntityGroup::Apply(const RenderBuffer& buffer, int32_t v) {
  ObjetRender& o = ors[static_cast<std::size_t>(v)];
  // Scene objects are made on first use of a slot, and made again if the old one was destroyed.
  if (!o.state || !o.go) {
    auto* go = engine::GameObject::Create("srp");
    o.go = go;
    o.trans = go->transform();
    if (Root) o.trans->SetParent(Root.get(), false);
    o.renderer = go->AddComponent<engine::MeshRenderer>();
    o.renderer->setShadowCastingMode(engine::ShadowCastingMode::Off);
    o.filter = go->AddComponent<engine::MeshFilter>();
    o.state = true;
  }
  o.go->setLayer(buffer.layer);
  o.AssetID = buffer.rid;
  o.trans->setLocalPosition(buffer.matrix.GetPosition());
  o.trans->setLocalRotation(buffer.matrix.rotation());
  o.trans->setLocalScale(buffer.matrix.lossyScale());
  const RenderAssets& assets = AssetBuffer[static_cast<std::size_t>(buffer.rid)];
  if (assets.state == 2) {
    Show(o, assets);
  } else {
    o.renderer->setEnabled(false);
    o.noMesh = true;
  }
  const bool lit = buffer.dataId >= 0 && static_cast<std::size_t>(buffer.dataId) < pack_->instada.size();
  // A slot outside instada falls back to defaults: lightMod 0, which means no lightmap and no
  // received shadows. Mode 1 uses the lightmap and receives shadows; mode 2 only receives them.
  const QTRenderInsData data = lit ? pack_->instada[static_cast<std::size_t>(buffer.dataId)] : QTRenderInsData{};
  if (data.lightMod == 1) {
    o.renderer->setLightmapIndex(data.lightMap);
    o.renderer->setLightmapScaleOffset(data.lightST);
    o.renderer->setReceiveShadows(true);
  } else {
    o.renderer->setLightmapIndex(-1);
    o.renderer->setReceiveShadows(data.lightMod == 2);
  }
}

void SrpEntityGroup::CullDone() {
  // Max is the highest count so far, so a new peak leaves no surplus. After a peak of 300, a cull
  // of 200 switches off slots 200 to 299.
  if (VisbleCount > Max) {
    Max = VisbleCount;
    return;
  }
  for (int32_t v = VisbleCount; v < Max; ++v) {
    ObjetRender& o = ors[static_cast<std::size_t>(v)];
    if (o.state && o.go && o.renderer) o.renderer->setEnabled(false);
  }
}

void SrpEntityGroup::UpdateAsset() {
  if (!WaitMesh || !pack_ || _dispose) return;
  // Lowered first, then raised again below by whatever is still loading, so polling ends by
  // itself.
  WaitMesh = false;
  for (int32_t v = 0; v < VisbleCount; ++v) {
    ObjetRender& o = ors[static_cast<std::size_t>(v)];
    if (!o.noMesh || !o.go) continue;
    if (RefreshAsset(o.AssetID)) {
      Show(o, AssetBuffer[static_cast<std::size_t>(o.AssetID)]);
    } else {
      WaitMesh = true;
    }
  }
  for (QTRenderGroupInfo& g : pack_->groups) {
    if (g.state != 1) continue;
    bool ready = true;
    // RefreshAsset stands left of && so that every render is refreshed, even after one was found
    // not ready.
    for (int32_t k = 0; k < g.RenderCount; ++k) ready = RefreshAsset(g.RenderOffset + k) && ready;
    if (ready)
      g.state = 2;
    else
      WaitMesh = true;  // a wanted group still loading keeps the pool polling
  }
}

void SrpEntityGroup::Dispose() {
  if (_dispose) return;
  // Set before the pack is disposed, so a material completion arriving from here on no longer
  // touches the pack.
  _dispose = true;
  if (pack_) pack_->Dispose();
  if (dataPack() == pack_) dataPack().reset();
  pack_.reset();
  if (Root) engine::Object::Destroy(Root->gameObject());
}

}  // namespace ZRender
