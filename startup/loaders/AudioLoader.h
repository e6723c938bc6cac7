#pragma once
// Sound clips for the scripts, each the first asset of its bundle in a bucket of the bundle
// manager: requests for a clip whose bundle is on its way join its load. AudioLoader keeps the
// bundles in the "audio" bucket until the scripts release them; UILoader (which nothing calls)
// reads the bundle file directly when it can and falls back on a web request for a WAV file.
// Main thread.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/content/AssetBundle.h"
#include "engine/lua/LuaState.h"

namespace Game {

struct AudioMission {
  std::string url;
  std::string name;
  std::shared_ptr<void> abcr;  // not used
  std::vector<engine::lua::LuaFunction> loaders;
};

class AudioLoader {
 public:
  using ABMission = AudioMission;
  static inline std::vector<std::shared_ptr<ABMission>> loading;

  static void Load(const std::string& url, engine::lua::LuaFunction func);
  static void Reset() { loading.clear(); }
};

class UILoader {
 public:
  using ABMission = AudioMission;
  static inline std::vector<std::shared_ptr<ABMission>> loading;

  static void Load(const std::string& url, engine::lua::LuaFunction func);
  static void Reset() { loading.clear(); }
};

}  // namespace Game
