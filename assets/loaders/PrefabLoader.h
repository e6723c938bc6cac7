#pragma once
// Object templates (and data assets) out of bundles: the bundle of a key is loaded with its
// dependencies, then its template (the first asset whose name ends in ".prefab", else the first
// asset) is taken out of it asynchronously and handed to every requester of that key and type.
// Requests for a key and type already being loaded join the pending load. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"

class PrefabLoader {
 public:
  struct PrefabMission {
    std::string key;
    virtual ~PrefabMission() = default;
  };

  template <class T>
  struct PrefabMissionT final : PrefabMission, std::enable_shared_from_this<PrefabMissionT<T>> {
    std::vector<std::function<void(T*, const std::string&)>> callback;
    void OnABComplete(engine::AssetBundle* bundle, const std::string& key);
  };

  // Pending loads; created on first use.
  static inline std::optional<std::vector<std::shared_ptr<PrefabMission>>> missions;

  // The result is the bundle manager's for a new load (false: the key is not listed or no
  // manifest is loaded, and the callbacks have been called with null), true for a joined one.
  static bool LoadWithKey(const std::string& key, std::function<void(engine::GameObject*, const std::string&)> callback);
  static bool LoadAsync(const std::string& key, std::function<void(engine::GameObject*, const std::string&)> callback);
  template <class T>
  static bool LoadWithKey(const std::string& key, std::function<void(T*, const std::string&)> callback);

  static void RemoveMission(PrefabMission* mission);
  // The asset a template load takes: the first name ending in ".prefab", else the first; -1
  // for a bundle without assets.
  static int FindTemplateIndex(const std::vector<std::string>& names);
  // Calls each requester under its own guard.
  template <class T>
  static void Answer(const std::vector<std::function<void(T*, const std::string&)>>& callbacks, T* asset,
                     const std::string& key);
  static void LogRequesterError(const std::string& key, const std::exception* e);
  // Requesters answered null hold nothing: each one's reference (bundle and dependencies) goes.
  static void GiveBack(const std::string& key, std::size_t requesters);

  static void Reset() { missions.reset(); }
};

#include "assets/bundles/ABManager.h"
#include "framework/core/CLog.h"

template <class T>
void PrefabLoader::Answer(const std::vector<std::function<void(T*, const std::string&)>>& callbacks, T* asset,
                          const std::string& key) {
  engine::Handle<T> held(asset);
  for (const auto& cb : callbacks) {
    if (!cb) continue;
    try {
      cb(held.get(), key);
    } catch (const std::exception& e) {
      LogRequesterError(key, &e);
    } catch (...) {
      LogRequesterError(key, nullptr);
    }
  }
}

template <class T>
bool PrefabLoader::LoadWithKey(const std::string& key, std::function<void(T*, const std::string&)> callback) {
  if (!missions) {
    missions.emplace();
  } else {
    // A pending load joins requests of the same key and the same asset type only.
    for (auto& m : *missions) {
      auto* typed = dynamic_cast<PrefabMissionT<T>*>(m.get());
      if (typed && typed->key == key) {
        typed->callback.push_back(std::move(callback));
        // Every requester owns one reference of the bundle and its dependencies and gives it
        // back with one release; the pending load answers all of them.
        ABManager::LoadMultiAsync(key, {});
        return true;
      }
    }
  }
  auto mission = std::make_shared<PrefabMissionT<T>>();
  mission->key = key;
  mission->callback.push_back(std::move(callback));
  missions->push_back(mission);
  return ABManager::LoadMultiAsync(key, [mission](engine::AssetBundle* b, const std::string& k) { mission->OnABComplete(b, k); });
}

template <class T>
void PrefabLoader::PrefabMissionT<T>::OnABComplete(engine::AssetBundle* bundle, const std::string&) {
  auto self = this->shared_from_this();
  if (!bundle) {
    RemoveMission(this);
    CLog::LogError("未能加载AB:" + key);
    Answer<T>(callback, nullptr, key);
    return;
  }
  const int index = FindTemplateIndex(bundle->GetAllAssetNames());
  if (index < 0) {
    // A bundle without assets has nothing to hand out.
    RemoveMission(this);
    GiveBack(key, callback.size());
    Answer<T>(callback, nullptr, key);
    CLog::LogError("未能从AB包中加载到预制:" + key);
    return;
  }
  auto request = bundle->LoadAssetAtAsync(static_cast<std::size_t>(index));
  request->AddCompleted([self, request](engine::AsyncOperation&) {
    RemoveMission(self.get());
    T* asset = dynamic_cast<T*>(request->asset());
    if (asset) {
      Answer<T>(self->callback, asset, self->key);
    } else {
      GiveBack(self->key, self->callback.size());
      Answer<T>(self->callback, nullptr, self->key);
      CLog::LogError("未能从AB包中加载到预制:" + self->key);
    }
  });
}
