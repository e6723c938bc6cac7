#pragma once
// One framework scene: a light-map set, the scene and light templates with their instances, and
// its world. It loads its four parts by key and becomes complete once all four are in; the
// manager, the load callbacks and the scripts share it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "world/IWorld.h"
#include "world/LightmapEx.h"

namespace ZRender {

class ZScene : public std::enable_shared_from_this<ZScene> {
 public:
  enum class WorldType { QuadTree = 0, Motion = 1 };

  // Parts of a scene, as bits of loadState.
  static constexpr int32_t LightBit = 1;
  static constexpr int32_t SceneBit = 2;
  static constexpr int32_t LightTemplateBit = 4;
  static constexpr int32_t DataBit = 8;
  static constexpr int32_t Complete = 0xF;

  explicit ZScene(std::string sceneKey);

  std::string key;
  WorldType type = WorldType::Motion;
  engine::Handle<LightmapEx> lightmap;
  engine::Handle<engine::GameObject> scene;
  engine::Handle<engine::GameObject> light;
  engine::Handle<engine::GameObject> ins_scene;
  engine::Handle<engine::GameObject> ins_light;
  std::unique_ptr<IWorld> world;
  bool active = false;
  int32_t loadState = 0;
  std::function<void(const std::shared_ptr<ZScene>&)> LoadCompelete;

  // Starts the loads of the four parts (light-map set, templates, data), in this order. Throws
  // when the light-map set cannot be had at once; the later parts are then not requested.
  void PreLoad();
  void Luacher();
  void Update();
  void Draw();
  void LateUpdate() {}
  void Dispose();

  // Internal steps.
  void LoadLight();
  void LoadRoot();
  void LoadSceneData();
  void DataCompelete(engine::Object* asset);

 private:
  void Arrived(int32_t bit);
  void OnLightSet(engine::AssetBundle* bundle);
};

}  // namespace ZRender
