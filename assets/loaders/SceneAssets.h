#pragma once
// The scene cache ring: four lists of bundle keys, one per recent scene. Every load made through
// the ring records its key in the open list; on an engine scene change the runtime asks the ring
// to release the oldest list (each key with its dependencies, destroying the objects loaded from
// those bundles), so the bundles of the current and the previous scene stay loaded. Main thread.
//
// Also the scene data asset and its serialisable records, made by the editor tools.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/bundles/ABManager.h"
#include "assets/loaders/PrefabLoader.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/Texture.h"

class SceneAssets {
 public:
  static inline std::array<std::shared_ptr<std::vector<std::string>>, 4> caches{};
  static inline std::shared_ptr<std::vector<std::string>> current;
  static inline int32_t point = 0;

  static bool LoadPrefabWithKey(const std::string& key, std::function<void(engine::GameObject*, const std::string&)> callback);
  template <class T>
  static bool LoadAssetWithKey(const std::string& key, std::function<void(T*, const std::string&)> callback) {
    auto list = Record(key);
    return PrefabLoader::LoadWithKey<T>(
        key, [list, callback = std::move(callback)](T* asset, const std::string& k) {
          if (!asset) Forget(list, k);
          if (callback) callback(asset, k);
        });
  }
  // The bundle with its dependencies; a "scene/" key opens a new cache first.
  static bool LoadAsyncWithKey(const std::string& key, ABCallback callback);
  // The bundle alone (recorded all the same, and released by the ring with its dependencies).
  static bool LoadSingleAsyncWithKey(const std::string& key, ABCallback callback);

  static void SetNewCache();
  // Releases the oldest cache when at least `buffCount` caches are open (the runtime passes 3).
  static void UnloadCache(int32_t buffCount);

  static void Reset();

  // A load answered null holds no reference, so its key leaves the list it was recorded in
  // (the ring would otherwise release a reference someone else holds).
  static void Forget(const std::shared_ptr<std::vector<std::string>>& list, const std::string& key);

 private:
  // Records the key in the open cache, opening one when none is open.
  static std::shared_ptr<std::vector<std::string>> Record(const std::string& key);
};

// One light-map set of a scene.
struct LightmapDataEx {
  engine::Handle<engine::Texture2D> lightmapColor;
  engine::Handle<engine::Texture2D> lightmapDir;
  engine::Handle<engine::Texture2D> shadowMask;
};

struct ObjectData {
  int32_t ID = 0;
  std::vector<uint8_t> data;
};

struct SceneTexture {
  std::string key;
  engine::Handle<engine::Texture2D> data;
};

// The scene data asset; nothing in the runtime reads it.
class SceneData final : public engine::DataAsset {
 public:
  ~SceneData() override;
  std::vector<LightmapDataEx> lightmap;
  std::vector<ObjectData> datas;
  std::vector<SceneTexture> textures;

  static void RegisterType();
};
