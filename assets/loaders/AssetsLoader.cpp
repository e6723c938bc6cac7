/*
 * Turns the first asset of a bundle into text, bytes or a texture through one shared path. Each
 * request wraps its extraction in a lambda that Start stores in a new mission; the bundle
 * manager's answer reaches OnABComplete, which takes the mission off the list and then runs the
 * lambda. A null bundle or an asset of another type follows the same path and ends as an empty
 * result. LoadAsset stands apart: it searches a bundle the caller already holds.
 */
#include "assets/loaders/AssetsLoader.h"

#include <algorithm>
#include <exception>

#include "assets/bundles/ABManager.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "framework/core/CLog.h"

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty needle matches every non-empty hay, because std::search then returns begin().
bool ContainsIgnoreCase(const std::string& hay, const std::string& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                     [](char a, char b) { return Fold(a) == Fold(b); }) != hay.end();
}

engine::Object* FirstAsset(engine::AssetBundle* b) { return b ? b->LoadAssetAt(0) : nullptr; }

void Start(const std::string& type, const std::string& key, std::function<void(engine::AssetBundle*)> load) {
  auto mission = std::make_shared<AssetsLoader::AssetMission>();
  mission->load = std::move(load);
  // Listed before the load starts: the answer can come inside the call below, and OnABComplete
  // must find the mission to remove it.
  AssetsLoader::missions.push_back(mission);
  ABManager::LoadSingleAsyncWithKey(type, key, [mission](engine::AssetBundle* b, const std::string& k) {
    mission->OnABComplete(b, k);
  }, true);
}

// Logs a std::exception thrown by the requester together with the key; other exception types pass
// through.
template <class F, class... A>
void Guarded(const std::string& key, F& f, A&&... args) {
  if (!f) return;
  try {
    f(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    CLog::LogError(key + "\n" + e.what() + "\n" + engine::StackTraceOf(e));
  }
}

}  // namespace

void AssetsLoader::AssetMission::OnABComplete(engine::AssetBundle* bundle, const std::string&) {
  // Removal drops the list's reference while `load`, a member, has still to run, so self keeps the
  // mission alive.
  auto self = shared_from_this();
  RemoveMission(this);
  if (load) load(bundle);
}

void AssetsLoader::LoadTextAsync(const std::string& key, TextCallback callback) {
  Start("ui", key, [key, callback](engine::AssetBundle* b) {
    std::optional<std::string> text;
    if (auto* t = dynamic_cast<engine::TextAsset*>(FirstAsset(b))) text = t->text();
    Guarded(key, callback, text);
  });
}

void AssetsLoader::LoadBytesAsync(const std::string& key, BytesCallback callback) {
  Start("ui", key, [key, callback](engine::AssetBundle* b) {
    std::optional<std::vector<uint8_t>> bytes;
    if (auto* t = dynamic_cast<engine::TextAsset*>(FirstAsset(b))) bytes = t->bytes();
    Guarded(key, callback, bytes);
  });
}

void AssetsLoader::LoadTextrueAsync(const std::string& key, TextureCallback callback) {
  Start("img", key, [key, callback](engine::AssetBundle* b) {
    engine::Handle<engine::Texture2D> tex = dynamic_cast<engine::Texture2D*>(FirstAsset(b));
    Guarded(key, callback, tex.get());
  });
}

engine::Object* AssetsLoader::LoadAsset(engine::AssetBundle* ab, const std::string& key) {
  if (!ab) return nullptr;
  const auto names = ab->GetAllAssetNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (ContainsIgnoreCase(names[i], key)) return ab->LoadAssetAt(i);
  return nullptr;
}

// The last mission fills the gap, so the list does not keep request order.
void AssetsLoader::RemoveMission(AssetMission* mission) {
  auto it = std::find_if(missions.begin(), missions.end(), [mission](auto& m) { return m.get() == mission; });
  if (it == missions.end()) return;
  *it = std::move(missions.back());
  missions.pop_back();
}
