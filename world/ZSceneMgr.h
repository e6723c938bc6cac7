#pragma once
// The framework's scene manager: loads a scene by key, makes it current once its four parts are
// in, announces the switch, then disposes of the previous scene. Forwards the frame update and
// every camera's begin event to the current scene. Static only; main thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/graphics/Camera.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "world/ZScene.h"

namespace ZRender {

class ZSceneMgr {
 public:
  using SceneChanged = std::function<void(const std::shared_ptr<ZScene>& oldScene, const std::shared_ptr<ZScene>& newScene)>;

  static inline bool EnableDraw = true;
  static inline std::shared_ptr<ZScene> Current;
  static inline SceneChanged activeSceneChanged;

  // Each call adds one more subscription to the pipeline's begin-camera event.
  static void Reg();
  static void UnReg();
  static std::shared_ptr<ZScene> GetActiveScene() { return Current; }
  // The new scene, also when its load could not start.
  static std::shared_ptr<ZScene> LoadSceneAsync(const std::string& key);
  static void LoadScene(const std::shared_ptr<ZScene>& scene);
  static void BeginCameraRendering(engine::ScriptableRenderContext& context, engine::Camera* camera);
  static void Update();
  static void LateUpdate() {}

  // Tests: no scene, drawing on, no handler, no subscription.
  static void ResetForTests();
};

// Registers the world layer's serialisable types (idempotent).
void RegisterWorldTypes();

}  // namespace ZRender
