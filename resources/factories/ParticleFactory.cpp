/*
 * Splits an effect blob into record tables and a node stream, then builds one template per
 * request. Create checks the template's records first, builds the node tree into tmp, and has
 * CreateMR and CreatePS attach components to the nodes found there by TransID. Materials and
 * meshes are requested with a slot number as tag; the callbacks use it to find the waiting
 * component again and then free the slot. Initial has to run before Create, and the pack pointers
 * must be set by then or the components that need them are left out.
 */
#include "resources/factories/ParticleFactory.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/particles/ParticleSystem.h"
#include "framework/data/DataError.h"
#include "resources/factories/FactorySupport.h"
#include "resources/materials/MatPack.h"
#include "resources/packs/IMesh.h"
#include "resources/particles/ParticlePack.h"

namespace ZFramework::Data {

using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

ParticleFactory::ParticleFactory() : self_(std::make_shared<ParticleFactory*>(this)) {}
// Pending callbacks hold weak pointers to this cell. Releasing it makes their lock() fail, and the
// null written first covers a cell that a running callback still keeps alive.
ParticleFactory::~ParticleFactory() { *self_ = nullptr; }

void ParticleFactory::Initial(std::span<const uint8_t> main) {
  prefabs.clear();
  mrs.clear();
  pss.clear();
  nodes_.clear();
  // Stays false until the tables and the node stream have been copied, so after a failed read both
  // Create and CreateTrans return null.
  ready_ = false;
  renders.Initial(256);
  filters.Initial(256);
  particles.Initial(256);
  try {
    morvane::Data::Extension::ByteFixStream s{main, 0};
    // Three counts come first, then the tables in the same order: templates, particle records,
    // mesh-renderer records. The rest is the node stream, so node offsets count from the end of
    // the tables: if those end at byte 100, transOffset 20 is byte 120 of the blob.
    const uint16_t a = s.ReadUInt16();
    const uint16_t b = s.ReadUInt16();
    const uint16_t c = s.ReadUInt16();
    auto p = s.ReadArray<PrefabStruct>(a);
    auto q = s.ReadArray<PSStruct>(b);
    auto r = s.ReadArray<MRStruct>(c);
    prefabs.assign(p.begin(), p.end());
    pss.assign(q.begin(), q.end());
    mrs.assign(r.begin(), r.end());
    nodes_.assign(main.begin() + s.pos, main.end());
    ready_ = true;
  } catch (const std::exception& e) {
    prefabs.clear();
    pss.clear();
    mrs.clear();
    engine::Log::Error(std::string("effect blob of ") + std::to_string(main.size()) + " bytes not read: " + e.what());
  }
  // Set last because it views nodes_, whose storage the assignment above replaces. After a failure
  // it views an empty stream.
  transData = {std::span<const uint8_t>(nodes_), 0};
}

// Builds the bare tree without components. Unlike Create it lets DataError reach the caller for a
// bad offset or a broken tree.
engine::GameObject* ParticleFactory::CreateTrans(int offset) {
  tmp.clear();
  if (!ready_) return nullptr;
  if (offset < 0 || static_cast<std::size_t>(offset) > nodes_.size())
    ThrowData(DataError::Kind::IndexOutOfRange, "node offset " + std::to_string(offset) + " outside the node stream");
  transData.pos = offset;
  const auto nodes = ReadNodeTree(transData);
  BuildNodeTree(nodes, -1, tmp);
  return tmp[0];
}

engine::GameObject* ParticleFactory::Create(int id) {
  tmp.clear();
  if (!ready_) return nullptr;  // Initial logged why
  try {
    if (id < 0 || static_cast<std::size_t>(id) >= prefabs.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "no such template");
    const PrefabStruct& fab = prefabs[static_cast<std::size_t>(id)];
    // The range must end within the table: offset 10 with 3 records needs at least 13 entries.
    if (static_cast<std::size_t>(fab.MROffset) + fab.MRCount > mrs.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "mesh-renderer records past their table");
    if (static_cast<std::size_t>(fab.PSOffset) + fab.PSCount > pss.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "particle records past their table");
    if (fab.transOffset < 0 || static_cast<std::size_t>(fab.transOffset) > nodes_.size())
      ThrowData(DataError::Kind::IndexOutOfRange, "node offset " + std::to_string(fab.transOffset) + " outside the node stream");
    transData.pos = fab.transOffset;
    const auto nodes = ReadNodeTree(transData);
    const std::size_t count = nodes.size();
    // Node numbers are checked before BuildNodeTree, so a bad record leaves no objects to undo.
    // Records above MaxLv are checked too, which keeps the verdict on a template independent of
    // the quality level.
    for (int k = fab.MROffset; k < fab.MROffset + fab.MRCount; ++k)
      if (mrs[static_cast<std::size_t>(k)].TransID >= count)
        ThrowData(DataError::Kind::IndexOutOfRange, "mesh renderer on node " + std::to_string(mrs[k].TransID) +
                                                        " of a tree of " + std::to_string(count));
    for (int k = fab.PSOffset; k < fab.PSOffset + fab.PSCount; ++k)
      if (pss[static_cast<std::size_t>(k)].TransID >= count)
        ThrowData(DataError::Kind::IndexOutOfRange, "particle system on node " + std::to_string(pss[k].TransID) +
                                                        " of a tree of " + std::to_string(count));
    BuildNodeTree(nodes, -1, tmp);
    bool mrLogged = false;
    for (int k = fab.MROffset; k < fab.MROffset + fab.MRCount; ++k) {
      // With MaxLv 3, a record of level 3 is built and one of level 4 is skipped.
      if (mrs[static_cast<std::size_t>(k)].lv > MaxLv) continue;
      if (!matPack || !meshBuffer) {
        if (!mrLogged) engine::Log::Error("effect " + std::to_string(id) + ": no material table or mesh source, its mesh renderers are left out");
        mrLogged = true;
        continue;
      }
      CreateMR(k);
    }
    bool psLogged = false;
    for (int k = fab.PSOffset; k < fab.PSOffset + fab.PSCount; ++k) {
      if (pss[static_cast<std::size_t>(k)].lv > MaxLv) continue;
      if (!particlePack) {
        if (!psLogged) engine::Log::Error("effect " + std::to_string(id) + ": no particle pack, its particle systems are left out");
        psLogged = true;
        continue;
      }
      CreatePS(k);
    }
  } catch (const std::exception& e) {
    // tmp is still empty when a check failed. Otherwise tmp[0] is the root that the other nodes
    // are parented under.
    if (!tmp.empty()) engine::Object::Destroy(tmp[0]);
    tmp.clear();
    engine::Log::Error("effect " + std::to_string(id) + " not built: " + e.what());
    return nullptr;
  }
  return tmp[0];
}

// Needs tmp to hold the tree of the template being built. An exception from here ends in Create's
// catch, which drops the whole template.
void ParticleFactory::CreateMR(int id) {
  const MRStruct& rec = mrs.at(static_cast<std::size_t>(id));
  engine::GameObject* node = tmp.at(rec.TransID);
  auto* renderer = node->AddComponent<engine::MeshRenderer>();
  renderer->setSortingOrder(rec.Order);
  auto* filter = node->AddComponent<engine::MeshFilter>();
  const int rs = TakeSlot(renders);
  // Filled before the request, because MatPack answers a finished material inside LoadMatAsync and
  // LoadMatCallback then reads this slot at once.
  renders.cache[static_cast<std::size_t>(rs)] = renderer;
  // A slot frees itself when its renderer or filter is destroyed and may hold another one by the
  // time the answer comes: an answer for a destroyed one is dropped, not handed on.
  std::weak_ptr<ParticleFactory*> self = self_;
  engine::Handle<engine::MeshRenderer> forRenderer(renderer);
  engine::Handle<engine::MeshFilter> forFilter(filter);
  matPack->LoadMatAsync(rec.matID, [self, forRenderer](int tag, int mid) {
    if (auto p = self.lock(); p && *p && forRenderer) (*p)->LoadMatCallback(tag, mid);
  }, rs);
  // The ring grows when no slot is free, up to the limit set by the tag. Past that the renderer
  // stays, with its material already requested.
  int fs = filters.GetFree();
  if (fs < 0 && filters.max < kMaxFilterSlots) {
    filters.Grow();
    fs = filters.GetFree();
  }
  if (fs < 0) {
    engine::Log::Error("effect mesh renderer " + std::to_string(id) + ": every mesh slot is waiting, built without its mesh");
    return;
  }
  filters.cache[static_cast<std::size_t>(fs)] = filter;
  // The tag packs the slot above the mesh number: slot 3 with meshN 5 gives 0x00030005. The shift
  // is unsigned because slots from 32768 up would reach the sign bit.
  meshBuffer->LoadMeshAsync(rec.meshID, rec.meshN, [self, forFilter](int tag, int value) {
    if (auto p = self.lock(); p && *p && forFilter) (*p)->LoadMeshCallback(tag, value);
  }, static_cast<int>(static_cast<uint32_t>(fs) << 16 | rec.meshN));
}

void ParticleFactory::CreatePS(int id) {
  const PSStruct& rec = pss.at(static_cast<std::size_t>(id));
  auto* ps = tmp.at(rec.TransID)->AddComponent<engine::ParticleSystem>();
  particlePack->Load(rec.psID, ps);
}

// Takes the slot number that CreateMR sent as tag. If GetMat finds nothing, the renderer's shared
// material becomes null and the slot is freed all the same.
void ParticleFactory::LoadMatCallback(int rid, int mid) {
  if (_dispose) return;
  if (rid < 0 || rid >= renders.max) return;
  auto& slot = renders.cache[static_cast<std::size_t>(rid)];
  if (auto* r = slot.get()) r->setSharedMaterial(matPack ? matPack->GetMat(mid) : nullptr);
  slot = nullptr;
}

void ParticleFactory::LoadMeshCallback(int tag, int value) {
  if (_dispose) return;
  const auto t = static_cast<uint32_t>(tag);
  const auto v = static_cast<uint32_t>(value);
  // Shifting an unsigned copy keeps the slot between 0 and 65535, so the upper bound is the one
  // test needed.
  const int fs = static_cast<int>(t >> 16);
  if (fs >= filters.max) return;
  auto& slot = filters.cache[static_cast<std::size_t>(fs)];
  if (auto* f = slot.get())
    f->setSharedMesh(meshBuffer ? meshBuffer->MatchMesh(static_cast<int>(v >> 16), static_cast<int>(v & 0xFFFFu)) : nullptr);
  slot = nullptr;
}

}  // namespace ZFramework::Data
