/*
 * Keeps the list of scenes, the active one, the content builders and the event listeners in one
 * static state. A load is only recorded when requested; ProcessPendingLoad later destroys the old
 * scenes' objects, switches to a new scene, runs its builder and then announces it. Scenes are
 * small values compared by handle, so callers hold copies rather than references into the state.
 */
#include "engine/core/Scene.h"

#include <exception>
#include <map>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

struct SceneState {
  std::vector<Scene> scenes;
  Scene active;
  int nextHandle = 1;
  std::map<std::string, SceneManager::Builder> builders;
  std::optional<std::string> pendingLoad;
  std::vector<std::pair<int, SceneManager::SceneChanged>> changed;
  std::vector<std::pair<int, SceneManager::SceneLoaded>> loaded;
  int nextListener = 1;
};

SceneState& S() {
  static SceneState s;
  return s;
}

// Iterates over a copy, so a handler may add or remove listeners while running; such changes count
// from the next event. A std::exception from one handler is logged and the others still run.
template <class List, class... Args>
void Fire(const List& list, const Args&... args) {
  auto copy = list;
  for (auto& [id, fn] : copy) {
    try {
      fn(args...);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

}  // namespace

Scene SceneManager::GetActiveScene() {
  auto& s = S();
  // The first query creates a scene on demand, without firing the changed event.
  if (!s.active.IsValid()) {
    s.active = Scene{s.nextHandle++, "Untitled"};
    s.scenes.push_back(s.active);
  }
  return s.active;
}

Scene SceneManager::CreateScene(std::string name) {
  auto& s = S();
  Scene scene{s.nextHandle++, std::move(name)};
  // Must be listed before SetActiveScene, which refuses scenes it does not know.
  s.scenes.push_back(scene);
  SetActiveScene(scene);
  return scene;
}

bool SceneManager::SetActiveScene(const Scene& scene) {
  auto& s = S();
  bool known = false;
  for (auto& sc : s.scenes) known |= sc == scene;
  if (!known) return false;
  Scene old = s.active;
  if (old == scene) return true;
  // Set before firing, so handlers that ask for the active scene get the new one.
  s.active = scene;
  Fire(s.changed, old, scene);
  return true;
}

int SceneManager::sceneCount() { return static_cast<int>(S().scenes.size()); }

void SceneManager::RegisterBuilder(std::string name, Builder builder) { S().builders[std::move(name)] = std::move(builder); }

void SceneManager::LoadScene(std::string name) { S().pendingLoad = std::move(name); }

bool SceneManager::IsLoadPending() { return S().pendingLoad.has_value(); }

void SceneManager::ProcessPendingLoad() {
  auto& s = S();
  if (!s.pendingLoad) return;
  std::string name = std::move(*s.pendingLoad);
  // Cleared before any callback runs, so a load requested by a handler or builder stays pending
  // for the next call.
  s.pendingLoad.reset();

  // Single mode: every loaded scene goes, with its objects; kept objects stay.
  std::vector<Scene> old = s.scenes;
  // Roots are matched by handle. Scene handles count up from 1, so objects under
  // DontDestroyOnLoadHandle (-1) match none of these and survive.
  for (auto& sc : old) {
    for (auto* go : GetRootGameObjects(sc)) Object::DestroyImmediate(go);
  }
  Scene previous = s.active;
  Scene scene{s.nextHandle++, name};
  s.scenes = {scene};
  s.active = scene;
  Fire(s.changed, previous, scene);
  auto it = s.builders.find(name);
  if (it != s.builders.end()) {
    try {
      it->second(scene);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  } else {
    Log::Warning("scene '" + name + "' has no content");
  }
  Fire(s.loaded, scene);
}

int SceneManager::AddActiveSceneChanged(SceneChanged handler) {
  auto& s = S();
  s.changed.emplace_back(s.nextListener, std::move(handler));
  // Both listener lists draw ids from this one counter, so an id belongs to one list only.
  return s.nextListener++;
}

void SceneManager::RemoveActiveSceneChanged(int id) {
  std::erase_if(S().changed, [id](auto& p) { return p.first == id; });
}

int SceneManager::AddSceneLoaded(SceneLoaded handler) {
  auto& s = S();
  s.loaded.emplace_back(s.nextListener, std::move(handler));
  return s.nextListener++;
}

void SceneManager::RemoveSceneLoaded(int id) {
  std::erase_if(S().loaded, [id](auto& p) { return p.first == id; });
}

std::vector<GameObject*> SceneManager::GetRootGameObjects(const Scene& scene) {
  std::vector<GameObject*> out;
  for (auto* go : GameObject::AllRoots()) {
    if (go->sceneHandle() == scene.handle) out.push_back(go);
  }
  return out;
}

void SceneManager::Reset() { S() = SceneState{}; }

}  // namespace engine
