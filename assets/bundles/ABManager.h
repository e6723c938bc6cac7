#pragma once
// The asset-bundle manager: every bundle the game opens at run time, by bundle key, with
// reference counts. Two independent stores:
//   - the shared table, by entry path, with the dependencies the dependency manifest lists;
//     bundles are loaded alone or with their dependencies and released alone or with them;
//   - category buckets ("ui", "img", "audio", "sd" or a caller's own), holding bundles loaded
//     without dependencies, by the raw key the caller gave.
// Every load ends in a callback on the main thread: at once when the answer is already known,
// otherwise when the load ends (on a later frame). Null always means failure. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/bundles/ABLoader.h"
#include "framework/data/ManifestReader.h"

class SingleBundleLoader;

class ABManager {
 public:
  class ABLoading;

  struct ABData {
    int32_t refCount = 0;
    engine::Handle<engine::AssetBundle> assetBundle;  // null while loading and after a failed load
    std::shared_ptr<ABLoading> loading;               // the load in flight; null once it has ended
  };

  class ABLoading final : public ABLoader {
   public:
    void Compelete(engine::AssetBundle* bundle) override;
  };

  // One pending multi-bundle load.
  struct ABMissionEx : std::enable_shared_from_this<ABMissionEx> {
    std::string key;
    int32_t allCount = 0;
    int32_t finishCount = 0;
    std::vector<ABCallback> callback;
    engine::Handle<engine::AssetBundle> assetBundle;
    bool done = false;

    void MainCompelete(engine::AssetBundle* ab, const std::string& skey);
    void SubCompelete(engine::AssetBundle* ab, const std::string& skey);

   private:
    void Finish();
  };

  static inline std::shared_ptr<morvane::Framework::ManifestReader> manifest;
  static inline std::vector<std::shared_ptr<SingleBundleLoader>> singleBundles;
  static inline std::unordered_map<std::string, ABData> allAB;
  // Called with the entry path of each load the manager starts (the debug console's recorder).
  static inline std::function<void(const std::string&)> LoadRecord;
  static inline std::vector<std::shared_ptr<ABMissionEx>> allMission;
  static inline std::vector<std::string> dependence;

  static void LoadManifest();

  static bool LoadSingleAsyncWithKey(const std::string& type, const std::string& key, ABCallback callback,
                                     bool autoUnload);
  static bool LoadSingleAsyncWithKey(const std::string& key, ABCallback callback, bool autoUnload);
  static void UnloadSingleAB(const std::string& type, const std::string& key);
  static std::shared_ptr<SingleBundleLoader> FindOrCreateCache(const std::string& type);

  static bool LoadSingleAsync(const std::string& key, ABCallback callback, bool autoUnload);
  static bool LoadMultiAsync(const std::string& key, ABCallback callback);
  static void Unload(const std::string& key, bool ins);
  static void UnloadS(const std::string& key, bool ins);

  // Internal.
  static bool AddABReference(const std::string& realName);
  static std::shared_ptr<ABLoading> CreateLoading(const std::string& key, const std::string& realName);
  static bool Unload2(const std::string& uid, bool ins);
  // The entry path of a bundle key (recording the key), or nothing when the list lacks it.
  static std::optional<std::string> EntryPathOfKey(const std::string& key);

  // Tests: unload every stored bundle with its objects and forget everything.
  static void Reset();

 private:
  // Starts the load of an entry from the download folder, the app package or the network.
  static void StartLoad(ABLoader& loader, const std::string& entryPath);
  static void RemoveMission(const std::shared_ptr<ABMissionEx>& mission);
  static void AddDependencyReferences(bool logMissing);
  // Wraps a requester so that a null answer gives back the references its request took.
  static ABCallback HandBackOnFailure(ABCallback callback, std::string entry, std::vector<std::string> deps);
  // Starts a fresh load for an entry whose load failed (nothing for any other entry).
  static void RestartFailed(const std::string& realName);
};

// One category bucket.
class SingleBundleLoader : public std::enable_shared_from_this<SingleBundleLoader> {
 public:
  struct ABData {
    std::string key;
    int32_t refCount = 0;
    engine::Handle<engine::AssetBundle> assetBundle;  // null when the load failed
  };

  class ABMission final : public ABLoader {
   public:
    std::weak_ptr<SingleBundleLoader> bundleLoder;
    int32_t refCount = 1;  // the requests merged into this load
    void Compelete(engine::AssetBundle* bundle) override;
  };

  explicit SingleBundleLoader(std::string t) : type(std::move(t)) {}

  std::string type;
  std::vector<std::shared_ptr<ABMission>> abMissions;
  std::vector<ABData> allAB;

  bool LoadFromNetOrFile(const std::string& key, ABCallback callback, bool autoUnload);
  void UnloadAB(const std::string& key);
  void RemoveMission(ABMission* mission);
};
