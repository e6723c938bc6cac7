#pragma once
// Asset bundles: loaded from a file or from memory, synchronously or asynchronously (completion
// on a later frame); assets by name and type, all assets in order, their names; unload with or
// without the objects loaded from the bundle.
//
// Objects are made when they are first asked for and then kept: asking twice gives the same
// object. Unload(true) destroys them at once; Unload(false) leaves them to whoever holds them.
// Loading a file that is already loaded gives a second, independent bundle with its own objects.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/AsyncOperation.h"
#include "engine/content/BundleFile.h"
#include "engine/core/Object.h"

namespace engine {
namespace content {
struct ObjectCache;
}

class GameObject;
class AssetBundleCreateRequest;
class AssetBundleRequest;

class AssetBundle final : public Object {
 public:
  AssetBundle() = default;
  ~AssetBundle() override;

  // Null (with an error in the log) when the file is missing or not a well-formed bundle.
  static AssetBundle* LoadFromFile(const std::string& path, uint64_t offset = 0);
  static AssetBundle* LoadFromMemory(std::vector<uint8_t> bytes);
  // The file is read when the request completes, on a later frame.
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path, uint64_t offset = 0);
  static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);
  // As LoadFromFile, for callers that choose between copies of a bundle: when there is no plain
  // file at `path` the answer is null with `missing` set and nothing is logged. One open stands in
  // for a test of the file followed by its open.
  static AssetBundle* LoadFromFileIfPresent(const std::string& path, bool& missing, uint64_t offset = 0);

  // Loaded bundles in load order (unloaded ones are gone at once).
  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  // The first loaded bundle with that name.
  static AssetBundle* FindLoaded(std::string_view name);
  static void UnloadAllAssetBundles(bool unloadAllObjects);

  // Called once for every bundle that is unloaded, with its name and the unload mode (tests and
  // the debug tools watch it). Returns an id for RemoveUnloadListener.
  static int AddUnloadListener(std::function<void(const AssetBundle&, bool unloadAllObjects)> listener);
  static void RemoveUnloadListener(int id);
  // Tests: unload every bundle (with its objects) and drop the listeners.
  static void Reset();

  const std::string& bundleName() const;
  bool isUnloaded() const { return unloaded_; }

  // Asset names in bundle order.
  std::vector<std::string> GetAllAssetNames() const;
  // Names match exactly, or ignoring ASCII case, or by their last path component with or
  // without its extension ("Hero", "hero.prefab", "assets/role/hero.prefab").
  bool Contains(std::string_view name) const;
  Object* LoadAsset(std::string_view name);
  template <class T>
  T* LoadAsset(std::string_view name) {
    return dynamic_cast<T*>(LoadAssetWhere(name, [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }));
  }
  std::vector<Object*> LoadAllAssets();
  template <class T>
  std::vector<T*> LoadAllAssets() {
    std::vector<T*> out;
    for (Object* o : LoadAllAssets())
      if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
    return out;
  }
  // Completes on a later frame with the asset (null when none matches).
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name);
  template <class T>
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name) {
    return LoadAssetAsyncWhere(name, [](Object* o) { return dynamic_cast<T*>(o) != nullptr; });
  }
  std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();
  // The asset at a position of GetAllAssetNames(): null past the end.
  Object* LoadAssetAt(std::size_t assetIndex);
  std::shared_ptr<AssetBundleRequest> LoadAssetAtAsync(std::size_t assetIndex);

  void Unload(bool unloadAllLoadedObjects);

  // The object of record `index`, made (and filled) on first use; null when it cannot be made.
  Object* ObjectAt(std::size_t index);
  const content::BundleData& data() const { return *data_; }

  Object* LoadAssetWhere(std::string_view name, const std::function<bool(Object*)>& accept);
  std::shared_ptr<AssetBundleRequest> LoadAssetAsyncWhere(std::string_view name,
                                                          std::function<bool(Object*)> accept);

  // Internal: builds a loaded bundle from parsed data (null when `data` is null).
  static AssetBundle* Create(std::shared_ptr<content::BundleData> data, const std::string& origin);

 protected:
  void OnTeardown() override;

 private:
  std::vector<std::size_t> Matches(std::string_view name) const;
  void DoUnload(bool unloadAllLoadedObjects);

  std::shared_ptr<content::BundleData> data_;
  std::shared_ptr<content::ObjectCache> cache_;
  bool unloaded_ = false;
  bool listed_ = false;
  std::list<Handle<AssetBundle>>::iterator place_;  // in the list of loaded bundles
};

class AssetBundleCreateRequest final : public AsyncOperation {
 public:
  AssetBundle* assetBundle() const { return bundle_.get(); }

  // Internal.
  void Complete(AssetBundle* bundle) {
    bundle_ = bundle;
    Finish();
  }

 private:
  Handle<AssetBundle> bundle_;
};

class AssetBundleRequest final : public AsyncOperation {
 public:
  Object* asset() const { return assets_.empty() ? nullptr : assets_.front().get(); }
  std::vector<Object*> allAssets() const;

  // Internal.
  void Complete(std::vector<Object*> assets);

 private:
  std::vector<Handle<Object>> assets_;
};

}  // namespace engine
