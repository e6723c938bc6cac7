#pragma once
// A world's mesh table: the bundle guid of each mesh group and the mesh names. A group's meshes
// come from the scene mesh cache, sharing its slot's array. After a purge emptied that array the
// next request asks the cache again, so a living world gets its meshes back. Main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/packs/IMesh.h"
#include "resources/packs/MeshPack.h"

namespace ZFramework::Data {

class SceneMeshPack final : public IMesh {
 public:
  SceneMeshPack();
  ~SceneMeshPack() override;

  std::vector<morvane::Framework::ShortGuid> msg;
  std::vector<std::string> names;
  std::vector<std::shared_ptr<MeshArray>> meshs;
  // Set by the owner: late arrivals change nothing and waiting requests complete.
  bool _dispose = false;

  // Reads the scene mesh blob; raises DataError on a short blob, changing nothing.
  void Initial(std::span<const uint8_t> raw);

  // callback(tag, mid << 16 | nid). A group outside the table starts nothing and answers at once.
  void LoadMeshAsync(int32_t mid, int32_t nid, morvane::Utils::MissionTask::Callback callback, int32_t tag) override;
  // The group's mesh named names[nameID] (name 0 for an index outside the names, with a log);
  // null for a group outside the table or no names.
  engine::Mesh* MatchMesh(int32_t meshID, int32_t nameID) override;
  // The first live mesh of `array` with exactly this name; null (and a log) when there is none,
  // null for no array.
  static engine::Mesh* MatchMesh(const MeshArray* array, std::string_view name);

 private:
  bool HasGroup(int32_t mid) const { return mid >= 0 && static_cast<std::size_t>(mid) < meshs.size(); }
  void LoadMeshCallback(int32_t mid, int32_t slot);
  bool WaitCacheState(int32_t value) const;

  std::shared_ptr<char> alive_;  // waits and callbacks outliving the pack see it gone
};

}  // namespace ZFramework::Data
