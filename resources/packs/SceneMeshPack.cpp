/*
 * Resolves a world's mesh groups through the shared mesh cache. Initial sizes the group table,
 * LoadMeshAsync asks the cache for a missing group, LoadMeshCallback stores the slot's shared
 * array, and WaitCacheState then lets the waiting request be answered. MatchMesh only reads what
 * has arrived, so it returns null for a group not loaded yet.
 */
#include "resources/packs/SceneMeshPack.h"

#include <string>

#include "engine/core/Log.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/PackWait.h"
#include "resources/packs/SceneMeshBlob.h"

namespace ZFramework::Data {

namespace {
// A shared array whose meshes were all destroyed by a purge (an empty array is an answer).
bool Purged(const MeshArray& array) {
  // Without this test the loop would find no live mesh and report an empty bundle as purged, so
  // each request would ask for it again.
  if (array.empty()) return false;
  for (const auto& m : array)
    if (m) return false;
  return true;
}
}  // namespace

SceneMeshPack::SceneMeshPack() : alive_(std::make_shared<char>(0)) {}
SceneMeshPack::~SceneMeshPack() = default;

void SceneMeshPack::Initial(std::span<const uint8_t> raw) {
  SceneMeshBlob blob = SceneMeshBlob::Read(raw);
  msg = std::move(blob.msg);
  names = std::move(blob.names);
  // One entry per guid: HasGroup checks this table alone, and LoadMeshAsync then indexes msg with
  // the same number.
  meshs.assign(msg.size(), nullptr);
}

void SceneMeshPack::LoadMeshAsync(int32_t mid, int32_t nid, morvane::Utils::MissionTask::Callback callback,
                                  int32_t tag) {
  // Group 2 with name 5 packs to 131077, and WaitCacheState gets 2 back by shifting; this holds
  // for groups up to 32767 and names from 0 to 65535.
  const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(mid) << 16 | static_cast<uint32_t>(nid));
  if (!HasGroup(mid)) {
    if (callback) callback(tag, value);
    return;
  }
  auto& entry = meshs[static_cast<std::size_t>(mid)];
  // The cache reloads into a new array, so the emptied one would stay empty if it were kept.
  if (entry && Purged(*entry)) entry = nullptr;  // ask the cache again; the answer waits for it
  if (entry) {
    if (callback) callback(tag, value);
    return;
  }
  // The lambdas capture a raw this, so they test this token before touching the pack; it expires
  // when the pack is destroyed.
  std::weak_ptr<char> alive = alive_;
  if (PackManager::sceneMesh) {
    PackManager::sceneMesh->LoadMeshAsyncM(
        msg[static_cast<std::size_t>(mid)],
        [this, alive](int32_t group, int32_t slot) {
          if (!alive.expired()) LoadMeshCallback(group, slot);
        },
        mid);
  }
  WaitOrDrop(
      [this, alive](int32_t v) { return alive.expired() || WaitCacheState(v); }, value, std::move(callback), tag);
}

void SceneMeshPack::LoadMeshCallback(int32_t mid, int32_t slot) {
  if (_dispose || !HasGroup(mid) || !PackManager::sceneMesh) return;
  meshs[static_cast<std::size_t>(mid)] = PackManager::sceneMesh->GetMeshs(slot);
}

bool SceneMeshPack::WaitCacheState(int32_t value) const {
  if (_dispose) return true;
  const int32_t mid = value >> 16;
  return HasGroup(mid) && meshs[static_cast<std::size_t>(mid)] != nullptr;
}

engine::Mesh* SceneMeshPack::MatchMesh(int32_t meshID, int32_t nameID) {
  if (!HasGroup(meshID) || names.empty()) return nullptr;
  const MeshArray* array = meshs[static_cast<std::size_t>(meshID)].get();
  if (nameID >= 0 && static_cast<std::size_t>(nameID) < names.size())
    return MatchMesh(array, names[static_cast<std::size_t>(nameID)]);
  engine::Log::Error("网格名称数据错误:" + std::to_string(nameID));
  return MatchMesh(array, names[0]);
}

engine::Mesh* SceneMeshPack::MatchMesh(const MeshArray* array, std::string_view name) {
  if (!array) return nullptr;
  for (const auto& m : *array)
    if (engine::Mesh* mesh = m.get(); mesh && mesh->name() == name) return mesh;
  engine::Log::Error("未能匹配名称:" + std::string(name));
  return nullptr;
}

}  // namespace ZFramework::Data
