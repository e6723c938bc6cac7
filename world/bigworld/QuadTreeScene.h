#pragma once
// The scene-placed big-world behaviour: names a world by its scene key, obtains its control,
// drives the control's loading every frame, culls and draws the world at every camera's
// begin-rendering event and hands the world the parents of its created objects. The static
// drawing switch is written by the render module's pause.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/graphics/Texture.h"
#include "engine/srp/ScriptableRenderContext.h"
#include "world/CustomRender.h"

namespace ZRender {

namespace BigWorld {
class WorldControl;
}

class QuadTreeScene : public CustomRender {
 public:
  static inline bool EnableDraw = true;

  // Called once when the world's light stage is reached; unset by default.
  static inline std::function<void()> CallBack;
  static inline std::vector<std::string> GlobalKw;  // not used
  static void ResetStaticsForTests() {
    EnableDraw = true;
    CallBack = nullptr;
    GlobalKw.clear();
  }

  std::string SceneKey;
  engine::Handle<engine::Texture> Albedo;  // not used
  engine::Handle<engine::Texture> Normal;  // not used
  std::shared_ptr<BigWorld::WorldControl> wc;
  engine::Handle<engine::Object> terrain;  // not used
  std::vector<engine::Handle<engine::Transform>> Parents;
  bool active = true;
  bool init = false;

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Cull() override {}
  void BeginCameraRendering(engine::ScriptableRenderContext& context, engine::Camera* camera);

  void ImmediateDraw();
  void SetLayer(int32_t layer, bool state);
  void SetLod(int32_t layer, float x, float y, float z);
  void SetMaxDistance(int32_t layer, float distance);
  engine::Vector3 GetLod(int32_t layer) const { return engine::Vector3(1, 1, 1); }
  float GetMaxDistance(int32_t layer) const { return 0.0f; }

  static void RegisterType();

 private:
  void ApplyLightStage();
};

}  // namespace ZRender
