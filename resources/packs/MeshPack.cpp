/*
 * Binds the generic guid slot table to mesh bundles: RequestSlot runs the load and the wait, the
 * lambda here gathers the meshes, and GetMeshs hands out the array for the slot number that the
 * callback received.
 */
#include "resources/packs/MeshPack.h"

#include "resources/packs/GuidSlots.h"

namespace ZFramework::Data {

// One destroyed mesh is enough to make an answered slot not done, so the next request loads the
// whole bundle again.
bool MeshPack::MeshCache::IsDone() const {
  if (state != 2 || !meshs) return false;
  for (const auto& m : *meshs)
    if (!m) return false;
  return true;
}

MeshPack::MeshPack() : table_(std::make_shared<GuidSlots<MeshCache>>()) {}
MeshPack::~MeshPack() = default;

void MeshPack::Initial(int32_t buff) { table_->Initial(buff); }

void MeshPack::LoadMeshAsyncM(const morvane::Framework::ShortGuid& guid,
                              morvane::Utils::MissionTask::Callback callback, int32_t id) {
  RequestSlot<MeshCache>(table_, guid, std::move(callback), id, "mesh/", [](MeshCache& c, engine::AssetBundle& bundle) {
    // A reload makes a new array; holders of the old one keep theirs until they fetch again.
    auto meshes = std::make_shared<MeshArray>();
    for (engine::Object* o : bundle.LoadAllAssets())
      if (auto* mesh = dynamic_cast<engine::Mesh*>(o)) meshes->emplace_back(mesh);
    c.meshs = std::move(meshes);
  });
}

std::shared_ptr<MeshArray> MeshPack::GetMeshs(int32_t insID) const {
  return table_->Has(insID) ? table_->caches[static_cast<std::size_t>(insID)].meshs : nullptr;
}

void MeshPack::Clear(int32_t bc) {
  // With bc 2, a slot last requested in generation 3 stays at generation 5 (3 + 2 < 5 is false)
  // and is emptied at 6.
  PurgeSlots<MeshCache>(*table_, bc, [](MeshCache& c) {
    if (!c.meshs) return;
    for (auto& m : *c.meshs) {
      if (engine::Mesh* mesh = m.get()) engine::Object::Destroy(mesh);
      m = nullptr;
    }
  });
}

std::unordered_map<morvane::Framework::ShortGuid, int32_t>& MeshPack::pairs() { return table_->pairs; }
std::vector<MeshPack::MeshCache>& MeshPack::caches() { return table_->caches; }
int32_t MeshPack::top() const { return table_->top; }

}  // namespace ZFramework::Data
