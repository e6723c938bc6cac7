#pragma once
// A guid-keyed cache of mesh bundles ("mesh/" + guid): each slot holds every mesh of its bundle,
// in the bundle's order. The mesh array lives apart from the slot table and is shared with the
// scene mesh packs that asked for it, so a purge that empties the slot empties theirs too. One
// instance serves the process: PackManager::sceneMesh. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/graphics/Mesh.h"
#include "framework/core/MissionTask.h"
#include "framework/strings/ShortGuid.h"

namespace ZFramework::Data {

template <class Cache>
struct GuidSlots;

using MeshArray = std::vector<engine::Handle<engine::Mesh>>;

class MeshPack {
 public:
  struct MeshCache {
    std::shared_ptr<MeshArray> meshs;  // null until the first delivery
    int32_t cid = 0;
    int32_t state = 0;  // 0 idle, 1 loading, 2 answered
    // Answered, with every mesh alive (an empty array counts as done).
    bool IsDone() const;
  };

  MeshPack();
  ~MeshPack();

  void Initial(int32_t buff);
  // callback(id, slot): inside the call when the slot is done, else from the wait-until table.
  void LoadMeshAsyncM(const morvane::Framework::ShortGuid& guid, morvane::Utils::MissionTask::Callback callback,
                      int32_t id);
  // The slot's mesh array; null for a slot outside the table.
  std::shared_ptr<MeshArray> GetMeshs(int32_t insID) const;
  void Clear(int32_t bc);

  std::unordered_map<morvane::Framework::ShortGuid, int32_t>& pairs();
  std::vector<MeshCache>& caches();
  int32_t top() const;

 private:
  std::shared_ptr<GuidSlots<MeshCache>> table_;
};

}  // namespace ZFramework::Data
