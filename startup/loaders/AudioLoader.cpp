/*
 * Loads sound bundles for script callers and hands each caller the clip. LoadThrough keeps one
 * mission per address in the loader's list, and further callers join it until the bundle arrives.
 * AudioLoader always takes this route, while UILoader uses it only when file access is off;
 * otherwise it tries the local file and then the web.
 */
#include "startup/loaders/AudioLoader.h"

#include <algorithm>

#include "assets/bundles/ABManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "framework/core/MacroDefinition.h"
#include "startup/loaders/ScriptFunctions.h"
#include "toolkit/behaviours/WebRequester.h"

namespace Game {
namespace {

using Missions = std::vector<std::shared_ptr<AudioMission>>;

void Remove(Missions& list, const std::shared_ptr<AudioMission>& mission) {
  list.erase(std::remove(list.begin(), list.end(), mission), list.end());
}

engine::AudioClip* FirstClip(engine::AssetBundle* bundle) {
  // An empty bundle gives null, and so does a first asset that is not an AudioClip; LoadThrough
  // treats both as a failed load.
  if (!bundle || bundle->GetAllAssetNames().empty()) return nullptr;
  return dynamic_cast<engine::AudioClip*>(bundle->LoadAssetAt(0));
}

// Joins a pending load of the name, or starts one through `start`.
// `release` gives back what `start` took when the load brings no clip.
template <class Start, class Release>
void LoadThrough(Missions& list, const std::string& url, engine::lua::LuaFunction func, Start start,
                 Release release) {
  // Two requests for "a" before its bundle arrives leave one mission with two functions and start
  // one load.
  for (auto& mission : list) {
    if (mission->name == url) {
      mission->loaders.push_back(std::move(func));
      return;
    }
  }
  auto mission = std::make_shared<AudioMission>();
  mission->url = url;
  mission->name = url;
  mission->loaders.push_back(std::move(func));
  // Listed before start runs, so a completion that comes at once still finds the mission to
  // remove.
  list.push_back(mission);
  // list is captured by reference, so it must outlive the load; both callers pass a static member.
  start(mission, [&list, mission, release](engine::AssetBundle* bundle, const std::string&) {
    // The mission leaves the list before any function runs, so a script that asks for the same
    // address again starts a new load instead of joining a finished one.
    Remove(list, mission);
    auto loaders = std::move(mission->loaders);
    mission->loaders.clear();
    engine::AudioClip* clip = FirstClip(bundle);
    if (!clip) {
      release(mission->url);
      return;  // dropped without a call
    }
    engine::Handle<engine::AudioClip> held(clip);
    for (auto& fn : loaders) CallOnce(fn, held.get());
  });
}

}  // namespace

void AudioLoader::Load(const std::string& url, engine::lua::LuaFunction func) {
  LoadThrough(
      loading, url, std::move(func),
      [](const std::shared_ptr<AudioMission>& mission, ABCallback done) {
        ABManager::LoadSingleAsyncWithKey("audio", mission->url, std::move(done), false);
      },
      [](const std::string& key) { ABManager::UnloadSingleAB("audio", key); });
}

void UILoader::Load(const std::string& url, engine::lua::LuaFunction func) {
  auto fromWeb = [url](engine::lua::LuaFunction fn) {
    OnceFunction once(std::move(fn));
    WebRequester::Instance()->GetAudioClip(
        url, [once](engine::AudioClip* clip) { once(clip); }, engine::AudioType::WAV);
  };
  if (!MacroDefinition::AllowAccessFile) {
    LoadThrough(
        loading, url, std::move(func),
        [](const std::shared_ptr<AudioMission>& mission, ABCallback done) {
          ABManager::LoadSingleAsyncWithKey(mission->url, std::move(done), true);
        },
        [](const std::string&) {});  // an auto-unload load keeps nothing
    return;
  }
  const std::string path = AssetsVersionControl::GetAssetsPath(url);
  if (!path.empty()) {
    if (auto* bundle = engine::AssetBundle::LoadFromFile(path)) {
      engine::Object* first = bundle->GetAllAssetNames().empty() ? nullptr : bundle->LoadAssetAt(0);
      engine::Handle<engine::Object> held(first);
      // The function runs while the bundle is still loaded; the unload follows. An empty bundle
      // calls it with null and does not fall back to the web.
      CallOnce(func, held.get());
      bundle->Unload(false);
      return;
    }
  }
  fromWeb(std::move(func));
}

}  // namespace Game
