/*
 * Holds the parts of template loading that do not depend on the asset type: both game-object entry
 * points forward to the same template, and the rest serves its missions when a bundle arrives or
 * fails.
 */
#include "assets/loaders/PrefabLoader.h"

#include <algorithm>

#include "engine/core/Log.h"

bool PrefabLoader::LoadWithKey(const std::string& key,
                               std::function<void(engine::GameObject*, const std::string&)> callback) {
  return LoadWithKey<engine::GameObject>(key, std::move(callback));
}

bool PrefabLoader::LoadAsync(const std::string& key,
                             std::function<void(engine::GameObject*, const std::string&)> callback) {
  return LoadWithKey<engine::GameObject>(key, std::move(callback));
}

void PrefabLoader::RemoveMission(PrefabMission* mission) {
  // The list is absent before the first load and after Reset, so a late completion finds nothing
  // to remove.
  if (!missions) return;
  auto& list = *missions;
  auto it = std::find_if(list.begin(), list.end(), [mission](auto& m) { return m.get() == mission; });
  if (it == list.end()) return;
  *it = std::move(list.back());
  list.pop_back();
}

// Case-sensitive: {"a.mat", "b.prefab"} gives 1, {"a.mat", "b.PREFAB"} gives 0.
int PrefabLoader::FindTemplateIndex(const std::vector<std::string>& names) {
  if (names.empty()) return -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    // The length test comes first because size() - 7 would wrap around for a shorter name.
    if (n.size() >= 7 && n.compare(n.size() - 7, 7, ".prefab") == 0) return static_cast<int>(i);
  }
  return 0;
}

void PrefabLoader::LogRequesterError(const std::string& key, const std::exception* e) {
  CLog::LogError(key + "\n" + (e ? std::string(e->what()) + "\n" + engine::StackTraceOf(*e) : "unknown exception\n"));
}

// One release per requester, since a joined request also took its own reference through
// LoadMultiAsync.
void PrefabLoader::GiveBack(const std::string& key, std::size_t requesters) {
  for (std::size_t i = 0; i < requesters; ++i) ABManager::Unload(key, true);
}
