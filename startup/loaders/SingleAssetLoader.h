#pragma once
// Single assets for the scripts, by kind and name, out of bundles of the bundle manager's "ui"
// bucket: each loaded asset is cached, its users are counted, and an asset without users is
// swept (with its bundle) once it has been unused for the delay its last request chose and the
// scripts call UnLoadDeleteList. Requests for an asset on its way join its load. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/lua/LuaState.h"

namespace Game {

class SingleAssetLoader {
 public:
  using Function = engine::lua::LuaFunction;
  using Handler = std::function<void(engine::Object* asset, const std::string& key)>;

  struct SingleAssetType {
    static constexpr const char* Material = "material";
    static constexpr const char* Texture = "texture";
    static constexpr const char* Exr = "exr";
    static constexpr const char* Animation = "animations";
    static constexpr const char* Json = "text";
    static constexpr const char* timeLine = "timeline";
    static constexpr const char* TextAsset = "bytes";
  };

  struct SingleAssetUnloadData {
    std::string url;
    std::string type;
    float time = 0;
    float expireTime = 0;
  };

  struct ABMission {
    std::string url;
    std::string name;
    std::vector<Handler> callback;
    void OnABDone(engine::AssetBundle* bundle, const std::string& k);
  };

  static inline std::unordered_map<std::string, std::vector<Function>> m_ObjectTsc;
  static inline std::unordered_map<std::string, std::string> m_KeyMapUrl;
  static inline std::unordered_map<std::string, std::shared_ptr<ABMission>> m_Loading;
  static inline std::unordered_map<std::string, engine::Handle<engine::Object>> m_Assets;
  static inline std::unordered_map<std::string, int32_t> m_Reference;
  static inline std::unordered_map<std::string, float> m_ExpireTime;
  static inline std::vector<SingleAssetUnloadData> m_DeleteList;

  // The asset key: folder "/" name; "exr" reads from "texture", "bytes" from "animations".
  static std::string GetKey(const std::string& type, const std::string& url);

  static void LoadSingleAsset(const std::string& type, const std::string& key, float expireTime, Function func);
  static void UnLoadSingleAsset(const std::string& key);
  static void StopLoad(const std::string& key);
  static void StopLoad(const std::string& key, const Function& func);
  static void UnLoadDeleteList();

  static void LoadSingleAssetComplete(const std::string& k, engine::Object* asset);
  static void AddReference(const std::string& k);
  static void ReduceReference(const std::string& k);

  // Tests: forget everything (cached assets stay with their bundles).
  static void Reset();
};

}  // namespace Game
