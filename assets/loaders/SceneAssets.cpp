/*
 * Keeps track of which bundle keys each recent scene has loaded, so that they can be released
 * together. A load first records its key in the open list, then goes to the prefab loader or the
 * bundle manager with a callback that strikes the record again on a null answer. SetNewCache opens
 * the next list, and UnloadCache releases the oldest one and moves the others down. The codecs at
 * the top and RegisterType make the scene data asset readable and writable through the type
 * registry.
 */
#include "assets/loaders/SceneAssets.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/CLog.h"

namespace engine {
template <>
struct FieldCodec<LightmapDataEx> {
  static nlohmann::json ToJson(const LightmapDataEx& v) {
    return {{"lightmapColor", FieldCodec<Handle<Texture2D>>::ToJson(v.lightmapColor)},
            {"lightmapDir", FieldCodec<Handle<Texture2D>>::ToJson(v.lightmapDir)},
            {"shadowMask", FieldCodec<Handle<Texture2D>>::ToJson(v.shadowMask)}};
  }
  // A missing member keeps its default null handle; only a value that is not an object is rejected
  // here. The three textures share one loop through pointers to members.
  static LightmapDataEx FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a light-map set");
    LightmapDataEx v;
    for (auto [name, field] : {std::pair{"lightmapColor", &LightmapDataEx::lightmapColor},
                               std::pair{"lightmapDir", &LightmapDataEx::lightmapDir},
                               std::pair{"shadowMask", &LightmapDataEx::shadowMask}}) {
      if (auto it = j.find(name); it != j.end()) v.*field = FieldCodec<Handle<Texture2D>>::FromJson(*it);
    }
    return v;
  }
};
template <>
struct FieldCodec<ObjectData> {
  static nlohmann::json ToJson(const ObjectData& v) { return {{"ID", v.ID}, {"data", v.data}}; }
  // Absent members leave ID at 0 and data empty.
  static ObjectData FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected an object record");
    ObjectData v;
    if (auto it = j.find("ID"); it != j.end()) v.ID = FieldCodec<int32_t>::FromJson(*it);
    if (auto it = j.find("data"); it != j.end()) v.data = FieldCodec<std::vector<uint8_t>>::FromJson(*it);
    return v;
  }
};
template <>
struct FieldCodec<SceneTexture> {
  static nlohmann::json ToJson(const SceneTexture& v) {
    return {{"key", v.key}, {"data", FieldCodec<Handle<Texture2D>>::ToJson(v.data)}};
  }
  static SceneTexture FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a scene texture");
    SceneTexture v;
    if (auto it = j.find("key"); it != j.end()) v.key = FieldCodec<std::string>::FromJson(*it);
    if (auto it = j.find("data"); it != j.end()) v.data = FieldCodec<Handle<Texture2D>>::FromJson(*it);
    return v;
  }
};
}  // namespace engine

namespace {
// Registers the type during static initialisation; RegisterType checks both registries first, so
// calling it again adds nothing.
const bool registered = (SceneData::RegisterType(), true);
}

namespace {
// Takes the list by shared pointer, because another cache may be open by the time the load ends
// and the record must leave the list it was put in.
ABCallback ForgettingOnFailure(std::shared_ptr<std::vector<std::string>> list, ABCallback callback) {
  return [list = std::move(list), callback = std::move(callback)](engine::AssetBundle* bundle,
                                                                  const std::string& k) {
    if (!bundle) SceneAssets::Forget(list, k);
    if (callback) callback(bundle, k);
  };
}
}  // namespace

bool SceneAssets::LoadPrefabWithKey(const std::string& key,
                                    std::function<void(engine::GameObject*, const std::string&)> callback) {
  // Recorded before the load starts, as a null answer can arrive inside the call and Forget must
  // then find the record.
  auto list = Record(key);
  return PrefabLoader::LoadWithKey(
      key, [list, callback = std::move(callback)](engine::GameObject* prefab, const std::string& k) {
        if (!prefab) Forget(list, k);
        if (callback) callback(prefab, k);
      });
}

bool SceneAssets::LoadAsyncWithKey(const std::string& key, ABCallback callback) {
  // rfind with position 0 can match only at the start, so "scene/a" opens a cache while
  // "ui/scene/a" joins the open one.
  if (key.rfind("scene/", 0) == 0 || !current) SetNewCache();
  current->push_back(key);
  return ABManager::LoadMultiAsync(key, ForgettingOnFailure(current, std::move(callback)));
}

bool SceneAssets::LoadSingleAsyncWithKey(const std::string& key, ABCallback callback) {
  if (!current) CLog::LogError("Scene asset cache is null");
  auto list = Record(key);
  // Auto-unload is off: the recorded key is what releases this bundle later.
  return ABManager::LoadSingleAsync(key, ForgettingOnFailure(std::move(list), std::move(callback)), false);
}

// Duplicates are kept on purpose: a key loaded twice is recorded twice and released twice,
// matching its two references.
std::shared_ptr<std::vector<std::string>> SceneAssets::Record(const std::string& key) {
  if (!current) SetNewCache();
  current->push_back(key);
  return current;
}

void SceneAssets::Forget(const std::shared_ptr<std::vector<std::string>>& list, const std::string& key) {
  if (!list) return;
  // The latest record of the key is the one this load made.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if (*it == key) {
      // A reverse iterator's base() lies one element after the one it refers to, hence the
      // std::next. For {"a", "b", "a"} and "a" this erases index 2 and leaves {"a", "b"}.
      list->erase(std::next(it).base());
      return;
    }
  }
}

// `point` is the slot the next call opens. It stops at 3, the last slot, so further calls reopen
// that slot's list until UnloadCache moves `point` back.
void SceneAssets::SetNewCache() {
  auto& slot = caches[static_cast<std::size_t>(point)];
  if (!slot) slot = std::make_shared<std::vector<std::string>>();
  current = slot;
  if (point + 1 < static_cast<int32_t>(caches.size())) ++point;
}

// With lists A, B, C in slots 0 to 2, `point` is 3. UnloadCache(3) releases A's keys, sets `point`
// to 2 and leaves B, C and the emptied A in those slots, so the next SetNewCache reuses A.
// `current` still refers to C, as only the slots move, not the lists.
void SceneAssets::UnloadCache(int32_t buffCount) {
  if (point < buffCount) return;
  auto oldest = caches[0];
  if (oldest) {
    // Copy first: a release may not add to the list, but the list is emptied below anyway.
    const std::vector<std::string> keys = *oldest;
    for (const auto& key : keys) ABManager::Unload(key, true);
    oldest->clear();
  }
  --point;
  for (int32_t i = 0; i < point; ++i) caches[static_cast<std::size_t>(i)] = caches[static_cast<std::size_t>(i) + 1];
  caches[static_cast<std::size_t>(point)] = oldest;
}

// Forgets the records without releasing any bundle.
void SceneAssets::Reset() {
  for (auto& c : caches) c.reset();
  current.reset();
  point = 0;
}

SceneData::~SceneData() = default;

void SceneData::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("SceneData")) {
    engine::TypeBuilder<SceneData, engine::DataAsset>("SceneData", "DataAsset")
        .Field("lightmap", &SceneData::lightmap, "LightmapDataEx[]")
        .Field("datas", &SceneData::datas, "ObjectData[]")
        .Field("textures", &SceneData::textures, "SceneTexture[]");
  }
  if (!engine::content::ContentTypes::Find("SceneData")) engine::content::RegisterRegistryAsset<SceneData>("SceneData");
}
