#pragma once
// The static class through which the scripts load assets: texts, bytes, textures, object
// templates, bundles with or without dependencies, scene bundles, assets out of a bundle and
// resources shipped inside the app. Each load that ends later takes a script function and calls
// it once with the result, then releases it; the other members answer at once. It also loads
// the app package's "res/buildin.ini", finds loaded bundles by name and keeps a small registry
// of named textures (which it does not own). Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaState.h"
#include "framework/ini/INIReader.h"

namespace Game {

class LocalLoader {
 public:
  using Function = engine::lua::LuaFunction;

  struct TextureInfo {
    int32_t refCount = 0;
    std::string name;
    engine::Handle<engine::Texture> texture;
  };

  static inline std::shared_ptr<morvane::Framework::INIReader> buildin;
  // Created by the first AddTexture.
  static inline std::optional<std::vector<TextureInfo>> buf;

  // The text, the bytes (as a Lua string) or the texture of the bundle's first asset, or nil.
  static void LoadTextAsync(const std::string& key, Function function);
  static void LoadBytesAsync(const std::string& key, Function function);
  static void LoadTextrueAsync(const std::string& key, Function function);
  // (object template or nil, key).
  static void LoadPrefabAsync(const std::string& key, Function function);
  // (bundle or nil, key): from the "ui" bucket, or from the bucket `type`.
  static void LoadSingleABAsync(const std::string& key, Function function, bool autoUnload);
  static void LoadSingleABAsync(const std::string& type, const std::string& key, Function function, bool autoUnload);
  // (bundle or nil, key): with its dependencies.
  static void LoadABAsync(const std::string& key, Function function);
  // (bundle or nil, key): through the per-scene cache.
  static void LoadSceneAB(const std::string& key, Function function);
  // The first asset whose name contains `key` (letter case counts), loaded asynchronously; no
  // such asset: the function is not called.
  static void LoadAssetAsync(engine::AssetBundle* ab, const std::string& key, Function function);
  // Outside the engine's editor, LoadResources; inside, nothing.
  static void LoadLocal(const std::string& url, Function func);
  // A built-in resource, else the asset of that name from the bundle file "res/<url>" of the
  // app package; the function gets it or nil.
  static void LoadResources(const std::string& url, Function func);

  static void UnLoadPrefab(const std::string& key);
  static void UnLoadAB(const std::string& key);
  static void UnLoadSingleAB(const std::string& type, const std::string& key);

  // The first asset whose name contains `key` (letter case counts), loaded now; null when none.
  static engine::Object* LoadAsset(engine::AssetBundle* ab, const std::string& key);
  // A loaded bundle by name; a name without '/' is looked for under "basis/". A bundle named
  // the name, or the name followed by '.' and a suffix, matches.
  static engine::AssetBundle* FindAssetsBundle(const std::string& name);
  static void LoadBuildInIni();
  // Drops the Lua file loader's template packs.
  static void ClearLuaTemplate();

  static bool AddTexture(const std::string& name, engine::Texture* tex);
  static engine::Texture* FindTexture(const std::string& name);
  static engine::Texture* FindAndUseTexture(const std::string& name);
  static void ReleaseTexture(engine::Texture* tex);
  static void ClearAllTexture();

  // Kept for the scripts that still call them: they do nothing.
  static void LoadDataBase(const std::string& url, const std::string& t, Function func) {}
  static void LoadScene() {}
  static void Instantiate(engine::Object* obj, Function func) {}

  // Not reachable from scripts and not called by the system.
  static bool LoadFromDownload();
  static bool LoadFromStreamAssets();

  // Tests.
  static void Reset();
};

}  // namespace Game
