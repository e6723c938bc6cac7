#pragma once
// Engine scenes: the active scene, scene loads (at the end of the frame that asked, as the
// engine does) and the active-scene-changed and scene-loaded events. A scene's content is made
// by the builder registered under its name, standing in for the scene file.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

struct Scene {
  int handle = 0;
  std::string name;
  bool IsValid() const { return handle != 0; }
  bool operator==(const Scene& other) const { return handle == other.handle; }
};

class SceneManager {
 public:
  using SceneChanged = std::function<void(const Scene& oldScene, const Scene& newScene)>;
  using SceneLoaded = std::function<void(const Scene& scene)>;
  using Builder = std::function<void(const Scene& scene)>;

  // The handle of the hidden scene that keeps objects across loads.
  static constexpr int DontDestroyOnLoadHandle = -1;

  static Scene GetActiveScene();
  // Creates an empty scene and makes it active (fires activeSceneChanged).
  static Scene CreateScene(std::string name);
  static bool SetActiveScene(const Scene& scene);
  static int sceneCount();

  static void RegisterBuilder(std::string name, Builder builder);
  // Requests a single-mode load; it takes place at the end of the current frame.
  static void LoadScene(std::string name);
  // Runs a requested load now (the player loop calls this at the end of a frame).
  static void ProcessPendingLoad();
  static bool IsLoadPending();

  static int AddActiveSceneChanged(SceneChanged handler);
  static void RemoveActiveSceneChanged(int id);
  static int AddSceneLoaded(SceneLoaded handler);
  static void RemoveSceneLoaded(int id);

  static std::vector<GameObject*> GetRootGameObjects(const Scene& scene);
  static void Reset();
};

}  // namespace engine
