/*
 * Carries script load requests to the asset managers and brings the answers back through
 * OnceFunction, so a script function runs at most once and is then released. Most asynchronous
 * starts run inside Guarded, which turns an exception into a log entry. Lookups inside a bundle go
 * by the first asset name containing the key, while loaded bundles are found by their own name.
 * The static members buildin and buf hold the parsed ini and the texture registry, and both stay
 * unset until first needed. Two further methods create the root scene object, from downloaded
 * bundles or from the app package.
 */
#include "startup/loaders/LocalLoader.h"

#include "startup/loaders/ScriptFunctions.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "assets/bundles/ABManager.h"
#include "assets/loaders/AssetsLoader.h"
#include "assets/loaders/PrefabLoader.h"
#include "assets/loaders/SceneAssets.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/content/Instantiate.h"
#include "engine/content/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "framework/data/ManifestReader.h"
#include "framework/device/JavaTool.h"
#include "framework/io/SafePath.h"
#include "framework/settings/LocalSetting.h"
#include "startup/lua/LuaFileLoader.h"

namespace Game {
namespace {

using Function = LocalLoader::Function;

// Starting a request must never hand the script an error: it is logged and swallowed.
template <class F>
void Guarded(F&& start) {
  // The catch-all also stops exceptions not derived from std::exception. Only the start is
  // covered: a callback that runs after start() has returned is outside this try.
  try {
    start();
  } catch (const std::exception& e) {
    engine::Log::Error(engine::StackTraceOf(e));
  } catch (...) {
    engine::Log::Error("LocalLoader: unknown exception while starting a load");
  }
}

// Returns an index into GetAllAssetNames, which LoadAssetAt and LoadAssetAtAsync take directly.
// With names "a/tree" and "a/hero", the key "hero" gives 1. An empty key matches the first name,
// and a bundle without names gives nullopt.
std::optional<std::size_t> FirstNameContaining(engine::AssetBundle& ab, const std::string& key) {
  const auto names = ab.GetAllAssetNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].find(key) != std::string::npos) return i;
  }
  return std::nullopt;
}

// Adapts a script function to the bundle manager's callback type. Copies of the callback share one
// OnceFunction state, so however many copies are called, the script is answered once.
ABCallback BundleAnswer(Function function) {
  OnceFunction once(std::move(function));
  return [once](engine::AssetBundle* bundle, const std::string& key) { once(bundle, key); };
}

}  // namespace

// The wrapper is made before the request starts, because the callback may outlive this call and
// must own the function.
void LocalLoader::LoadTextAsync(const std::string& key, Function function) {
  Guarded([&] {
    OnceFunction once(std::move(function));
    AssetsLoader::LoadTextAsync(key, [once](const std::optional<std::string>& text) { once(text); });
  });
}

void LocalLoader::LoadBytesAsync(const std::string& key, Function function) {
  Guarded([&] {
    OnceFunction once(std::move(function));
    // An empty byte array reaches the script as an empty string, which keeps it distinct from the
    // nil of a failed load.
    AssetsLoader::LoadBytesAsync(key, [once](const std::optional<std::vector<uint8_t>>& bytes) {
      // Scripts take byte arrays as Lua strings.
      if (bytes)
        once(std::string(bytes->begin(), bytes->end()));
      else
        once(nullptr);
    });
  });
}

void LocalLoader::LoadTextrueAsync(const std::string& key, Function function) {
  Guarded([&] {
    OnceFunction once(std::move(function));
    AssetsLoader::LoadTextrueAsync(key, [once](engine::Texture2D* texture) { once(texture); });
  });
}

void LocalLoader::LoadPrefabAsync(const std::string& key, Function function) {
  Guarded([&] {
    OnceFunction once(std::move(function));
    PrefabLoader::LoadAsync(key, [once](engine::GameObject* prefab, const std::string& k) { once(prefab, k); });
  });
}

// Uses the fixed "ui" bucket; the matching UnLoadSingleAB call has to name "ui" as its type.
void LocalLoader::LoadSingleABAsync(const std::string& key, Function function, bool autoUnload) {
  Guarded([&] { ABManager::LoadSingleAsyncWithKey("ui", key, BundleAnswer(std::move(function)), autoUnload); });
}

void LocalLoader::LoadSingleABAsync(const std::string& type, const std::string& key, Function function,
                                    bool autoUnload) {
  Guarded([&] { ABManager::LoadSingleAsyncWithKey(type, key, BundleAnswer(std::move(function)), autoUnload); });
}

void LocalLoader::LoadABAsync(const std::string& key, Function function) {
  Guarded([&] { ABManager::LoadMultiAsync(key, BundleAnswer(std::move(function))); });
}

void LocalLoader::LoadSceneAB(const std::string& key, Function function) {
  Guarded([&] { SceneAssets::LoadAsyncWithKey(key, BundleAnswer(std::move(function))); });
}

// A null bundle, a key without a match or a request that can't be made ends the call silently, and
// the function is released without being called. Scripts must not wait for an answer in those
// cases.
void LocalLoader::LoadAssetAsync(engine::AssetBundle* ab, const std::string& key, Function function) {
  if (!ab) return;
  auto index = FirstNameContaining(*ab, key);
  if (!index) return;
  auto request = ab->LoadAssetAtAsync(*index);
  if (!request) return;
  OnceFunction once(std::move(function));
  // The operation handed to the callback is the request itself, which makes the downcast valid.
  request->AddCompleted([once](engine::AsyncOperation& op) {
    once(static_cast<engine::AssetBundleRequest&>(op).asset());
  });
}

void LocalLoader::LoadLocal(const std::string& url, Function func) {
  if (engine::Application::IsEditor()) return;
  LoadResources(url, std::move(func));
}

// Works synchronously: the function is called before this returns, with the object or with nil.
void LocalLoader::LoadResources(const std::string& url, Function func) {
  engine::Object* result = engine::Resources::Load(url);
  if (!result) {
    // The name stays inside the package's "res" folder.
    if (auto path = morvane::SafePath::Resolve(LocalSetting::streamPath + "/res", url)) {
      // With an error code, a missing or unreadable path gives false instead of throwing.
      std::error_code ec;
      if (std::filesystem::is_regular_file(*path, ec)) {
        if (auto* bundle = engine::AssetBundle::LoadFromFile(*path)) {
          // The url serves both as the file name under "res" and as the asset name inside that
          // bundle. Unload(false) then releases the bundle but keeps the asset just loaded, which
          // is still to be handed over.
          result = bundle->LoadAsset(url);
          bundle->Unload(false);
        }
      }
    }
  }
  OnceFunction(std::move(func))(result);
}

void LocalLoader::UnLoadPrefab(const std::string& key) {
  Guarded([&] { ABManager::Unload(key, true); });
}

// Makes the same manager call as UnLoadPrefab, but an exception reaches the caller here.
void LocalLoader::UnLoadAB(const std::string& key) { ABManager::Unload(key, true); }

void LocalLoader::UnLoadSingleAB(const std::string& type, const std::string& key) {
  Guarded([&] { ABManager::UnloadSingleAB(type, key); });
}

engine::Object* LocalLoader::LoadAsset(engine::AssetBundle* ab, const std::string& key) {
  if (!ab) return nullptr;
  auto index = FirstNameContaining(*ab, key);
  return index ? ab->LoadAssetAt(*index) : nullptr;
}

// For "ui" the wanted name is "basis/ui", 8 characters long. "basis/ui.ab" matches because its
// first dot is at index 8, while "basis/ui2.ab" has its dot at 9 and does not. A wanted name that
// itself contains a dot can match only exactly.
engine::AssetBundle* LocalLoader::FindAssetsBundle(const std::string& name) {
  const std::string wanted = name.find('/') == std::string::npos ? "basis/" + name : name;
  for (auto* bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
    const std::string& n = bundle->bundleName();
    if (n == wanted) return bundle;
    if (n.find('.') == wanted.size() && n.compare(0, wanted.size(), wanted) == 0) return bundle;
  }
  return nullptr;
}

// The reader is replaced before anything is read, so buildin is non-null afterwards even when the
// file could not be read, and values from an earlier call are gone.
void LocalLoader::LoadBuildInIni() {
  buildin = std::make_shared<morvane::Framework::INIReader>();
  const std::string path = engine::Application::StreamingAssetsPath() + "/res/buildin.ini";
  // On an Android device the streaming assets sit inside the app package and are not ordinary
  // files, so the bytes come through JavaTool.
  if (engine::Application::IsEditor() || !engine::Application::IsAndroid()) {
    buildin->LoadFromFile(path);
  } else if (auto bytes = JavaTool::ReadFile(path)) {
    buildin->LoadData(std::span<const uint8_t>(*bytes));
  }
}

void LocalLoader::ClearLuaTemplate() {
  auto& loader = LuaFileLoader::Instance();
  if (loader.bundle) loader.bundle->ReleaseTmp();
}

// The name is the unique key: a second add under it returns false and leaves the first texture and
// its count alone. A new entry starts at 1, counting the caller that added it.
bool LocalLoader::AddTexture(const std::string& name, engine::Texture* tex) {
  if (!buf) buf.emplace();
  for (const auto& info : *buf) {
    if (info.name == name) return false;
  }
  buf->push_back(TextureInfo{1, name, tex});
  return true;
}

// Looks without counting; a caller that keeps the texture uses FindAndUseTexture and later
// ReleaseTexture.
engine::Texture* LocalLoader::FindTexture(const std::string& name) {
  if (!buf) return nullptr;
  for (const auto& info : *buf) {
    if (info.name == name) return info.texture.get();
  }
  return nullptr;
}

engine::Texture* LocalLoader::FindAndUseTexture(const std::string& name) {
  if (!buf) return nullptr;
  for (auto& info : *buf) {
    if (info.name == name) {
      ++info.refCount;
      return info.texture.get();
    }
  }
  return nullptr;
}

// Searches by pointer, so a texture registered under two names has the first entry's count
// lowered. The entry stays listed whatever the count becomes.
void LocalLoader::ReleaseTexture(engine::Texture* tex) {
  if (!buf || !tex) return;
  for (auto& info : *buf) {
    if (info.texture.get() == tex) {
      --info.refCount;
      return;
    }
  }
}

void LocalLoader::ClearAllTexture() {
  if (buf) buf->clear();
}

// Builds the root scene from downloaded bundles and returns true only if a copy was instantiated.
bool LocalLoader::LoadFromDownload() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string manifestPath = LocalSetting::AssetsPath + "/manifest";
  // Copies the packaged manifest out when none exists yet, since the reader below needs a real
  // file path.
  if (engine::Application::IsAndroid() && !engine::Application::IsEditor() && !fs::exists(manifestPath, ec)) {
    if (auto bytes = JavaTool::ReadFile("android/manifest")) {
      std::ofstream out(manifestPath, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    }
  }
  morvane::Framework::ManifestReader manifest;
  try {
    manifest.LoadFromFile(manifestPath);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("LocalLoader: manifest: ") + e.what());
    return false;
  }
  // The root scene's bundle heads the list because its object is later taken from opened.front().
  // If the manifest did not load, the list stays at this one name.
  std::vector<std::string> names{"other/rootscene"};
  if (manifest.Loaded()) manifest.GetDependence(names, "other/rootscene");
  std::vector<engine::AssetBundle*> opened;
  for (const auto& entry : names) {
    const std::string path = AssetsVersionControl::GetAssetsPath(entry);
    // An entry without a path is left out, whereas a file that fails to open is kept as null,
    // hence the null checks below.
    if (path.empty()) continue;
    const auto slash = path.find_last_of('/');
    // Reuses a bundle that is already loaded instead of opening its file again. Only the last path
    // part is passed, so "x/y/fonts" is searched for as "basis/fonts".
    auto* found = FindAssetsBundle(slash == std::string::npos ? path : path.substr(slash + 1));
    opened.push_back(found ? found : engine::AssetBundle::LoadFromFile(path));
  }
  bool made = false;
  if (!opened.empty() && opened.front()) {
    if (auto* root = opened.front()->LoadAsset<engine::GameObject>("RootScene")) {
      if (auto* copy = engine::Instantiate(root)) {
        copy->setName("RootScene");
        made = true;
      }
    }
  }
  // Runs after the copy is made, and Unload(false) leaves the loaded objects in use. The
  // isUnloaded test covers a bundle listed twice; "shaders" is deliberately left loaded.
  for (auto* bundle : opened) {
    if (bundle && !bundle->isUnloaded() && bundle->bundleName() != "shaders") bundle->Unload(false);
  }
  return made;
}

bool LocalLoader::LoadFromStreamAssets() {
  auto* bundle = engine::AssetBundle::LoadFromFile(engine::Application::StreamingAssetsPath() + "/res/rootscenevariant");
  if (!bundle) return false;
  bool made = false;
  if (auto* root = bundle->LoadAsset<engine::GameObject>("rootscenevariant")) {
    if (auto* copy = engine::Instantiate(root)) {
      copy->setName("RootScene");
      made = true;
    }
  }
  return made;
}

// Unsets buf altogether, unlike ClearAllTexture, which keeps an empty list.
void LocalLoader::Reset() {
  buildin.reset();
  buf.reset();
}

}  // namespace Game
