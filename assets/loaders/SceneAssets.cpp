#include "assets/loaders/SceneAssets.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/TypeRegistry.h"
#include "framework/core/CLog.h"

namespace engine {
template <>
struct FieldCodec<ObjectData> {
  static nlohmann::json ToJson(const ObjectData& v) { return {{"ID", v.ID}, {"data", v.data}}; }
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
const bool registered = (SceneData::RegisterType(), true);
}

bool SceneAssets::LoadPrefabWithKey(const std::string& key,
                                    std::function<void(engine::GameObject*, const std::string&)> callback) {
  Record(key);
  return PrefabLoader::LoadWithKey(key, std::move(callback));
}

bool SceneAssets::LoadAsyncWithKey(const std::string& key, ABCallback callback) {
  if (key.rfind("scene/", 0) == 0 || !current) SetNewCache();
  current->push_back(key);
  return ABManager::LoadMultiAsync(key, std::move(callback));
}

bool SceneAssets::LoadSingleAsyncWithKey(const std::string& key, ABCallback callback) {
  if (!current) CLog::LogError("Scene asset cache is null");
  Record(key);
  return ABManager::LoadSingleAsync(key, std::move(callback), false);
}

void SceneAssets::Record(const std::string& key) {
  if (!current) SetNewCache();
  current->push_back(key);
}

void SceneAssets::SetNewCache() {
  auto& slot = caches[static_cast<std::size_t>(point)];
  if (!slot) slot = std::make_shared<std::vector<std::string>>();
  current = slot;
  if (point + 1 < static_cast<int32_t>(caches.size())) ++point;
}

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
