#pragma once
// The big-world control: owns one big world from the request of its scene data to its disposal.
// It loads the scene data asset of a scene key, builds the world in a small state machine that
// the quad-tree scene advances once per frame, and forwards the per-camera draw, enable and
// disable and the layer settings to the world. Every call without a world does nothing. A layer
// is taken modulo 32, as a mask bit. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "world/bigworld/QuadTreeWorld.h"

namespace ZRender {
class QTreeTerrainControl;
class QuadTreeSceneData;
class T2dArrayData;
}  // namespace ZRender

namespace ZRender::BigWorld {

// States 0 and 6 are never entered: a world goes 1, 2, 3, 4, 5, 7.
enum class LoadState : int32_t {
  Idle = 0,
  LoadSceneData = 1,
  SceneDataDone = 2,
  DataInitial = 3,
  WorldInitial = 4,
  WorldInitialDone = 5,
  LoadLight = 6,
  LightDone = 7,
};

class WorldControl {
 public:
  std::shared_ptr<QuadTreeWorld> world;

  void SetLayer(int32_t layer, bool state) {
    if (world) world->SetLayerState(layer, state);
  }
  void SetLod(int32_t layer, float x, float y, float z) {
    if (world) world->SetLod(static_cast<int32_t>(1u << (layer & 31)), x, y, z);
  }
  void SetMaxDistance(int32_t layer, float distance) {
    if (world) world->SetMaxDistance(static_cast<int32_t>(1u << (layer & 31)), distance);
  }

  WorldControl();
  ~WorldControl();
  std::function<void(WorldControl&)> callback;  // not used
  std::string SceneKey;
  engine::Handle<QuadTreeSceneData> qtData;
  engine::Vector3 camPos{};
  engine::Vector3 camDir{};
  float Fov = 75.0f;
  float Aspect = 0.5625f;
  // The terrain drawn and disposed with the world; nothing in the system sets it.
  std::shared_ptr<QTreeTerrainControl> terrain;
  engine::Handle<T2dArrayData> arrayData;
  LoadState loadState = LoadState::Idle;
  bool active = true;
  bool _dispose = false;

  // Requests "scenedata/" + SceneKey + "_sd"; the state is 1 until it answers.
  void Load();
  void LoadCallBack(QuadTreeSceneData* data, const std::string& key);
  // One step of the load: 2 builds the world (ending in 4, or 7 on error), 4 becomes 5 and 5
  // becomes 7.
  void PreLoading();
  void Initial();
  void SetParent(const std::vector<engine::Handle<engine::Transform>>& parents, engine::Transform* root);
  void ApplyLight();
  // Follows the quad-tree scene's drawing switch.
  void LateUpdate();
  void OnEnable();
  void OnDisable();
  void Draw();
  void ImmediateDraw();
  void Dispose();

 private:
  // Liveness of this control for completions that can outlive it.
  std::shared_ptr<WorldControl*> self_ = std::make_shared<WorldControl*>(this);
};

// Hands out big-world controls by scene key.
class WorldAssetManager {
 public:
  // A control prepared in advance; the next request takes it.
  static inline std::shared_ptr<WorldControl> Next;
  static std::shared_ptr<WorldControl> GetWorld(const std::string& key, const engine::Vector3& position,
                                                const engine::Vector3& forward);
  static void Reset() { Next.reset(); }
};

}  // namespace ZRender::BigWorld
