/*
 * Loads the parts of a scene, counts them in and runs the scene after its launch. Each load
 * callback stores its part and reports a bit to Arrived; the last one calls LoadCompelete, through
 * which the scene manager launches the scene with Luacher. The callbacks hold a shared pointer,
 * which keeps the scene alive while loads are pending, so the scene must be owned by a shared_ptr
 * before PreLoad. Update and Draw go straight to the world.
 */
#include "world/ZScene.h"

#include <stdexcept>

#include "assets/bundles/ABManager.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/content/Instantiate.h"
#include "engine/content/Resources.h"
#include "engine/core/Log.h"
#include "world/MWorld.h"
#include "world/bigworld/QTWorld.h"

namespace ZRender {

ZScene::ZScene(std::string sceneKey) : key(std::move(sceneKey)) {}

void ZScene::PreLoad() {
  LoadLight();
  LoadRoot();
  LoadSceneData();
}

// Parts may arrive in any order: bits 1, 8, 2 and 4 take loadState through 1, 9, 11 and 15, and
// only 15 is Complete. A part should report once, since a repeated bit on a complete scene calls
// the handler again.
void ZScene::Arrived(int32_t bit) {
  loadState |= bit;
  if (loadState == Complete && LoadCompelete) LoadCompelete(shared_from_this());
}

void ZScene::LoadLight() {
  const std::string bundleKey = key + "/lightex";
  struct Call {
    bool inCall = true;
    bool missing = false;
  };
  // Shared with the callback, which may run after this function has returned. While inCall is
  // true, a failure can still be thrown to the caller.
  auto call = std::make_shared<Call>();
  auto self = shared_from_this();
  ABManager::LoadSingleAsync(
      bundleKey,
      [self, call](engine::AssetBundle* bundle, const std::string&) {
        // An immediate failure is only noted here and thrown after the loader has returned, so the
        // exception does not pass through the loader's own code.
        if (!bundle && call->inCall) {
          call->missing = true;  // thrown below, to the caller of PreLoad
          return;
        }
        self->OnLightSet(bundle);
      },
      true);
  call->inCall = false;
  if (call->missing) throw std::runtime_error("light-map set bundle '" + bundleKey + "' is not available");
}

void ZScene::OnLightSet(engine::AssetBundle* bundle) {
  if (!bundle) {
    // A later failure: the set never arrives, so the scene never completes.
    engine::Log::Error("light-map set bundle '" + key + "/lightex' failed to load");
    return;
  }
  lightmap = bundle->LoadAsset<LightmapEx>("lightex");
  // Serves a scene that was launched before its light maps came; otherwise Luacher applies them.
  if (active && lightmap) lightmap->Apply();
  Arrived(LightBit);
}

void ZScene::LoadRoot() {
  auto self = shared_from_this();
  SceneAssets::LoadPrefabWithKey(key + "/scene", [self](engine::GameObject* go, const std::string&) {
    self->scene = go;
    // The template alone is kept until launch. Only a scene that is already active makes its
    // instance here; otherwise Luacher does.
    if (self->active && go) {
      self->ins_scene = engine::Instantiate(go);
      if (self->ins_scene) self->ins_scene->setName("Scene");
    }
    // Reported even when the template is null, so a missing one does not hold up completion; the
    // scene then simply has no such instance.
    self->Arrived(SceneBit);
  });
  SceneAssets::LoadPrefabWithKey(key + "/light", [self](engine::GameObject* go, const std::string&) {
    self->light = go;
    if (self->active && go) {
      self->ins_light = engine::Instantiate(go);
      if (self->ins_light) self->ins_light->setName("Light");
    }
    self->Arrived(LightTemplateBit);
  });
}

void ZScene::LoadSceneData() {
  auto self = shared_from_this();
  // The key is wrapped on both sides: "town" asks for "scenedata/town_sd".
  ABManager::LoadSingleAsyncWithKey(
      "scenedata/" + key + "_sd",
      [self](engine::AssetBundle* bundle, const std::string&) {
        // Stays null when the bundle is missing or empty. DataCompelete then makes a quad-tree
        // world without data, so the scene can still complete.
        engine::Object* asset = nullptr;
        if (bundle) {
          auto all = bundle->LoadAllAssets();
          if (!all.empty()) asset = all.front();
        }
        self->DataCompelete(asset);
      },
      true);
}

void ZScene::DataCompelete(engine::Object* asset) {
  // Motion-world data comes with the motion world; every other asset gives a quad-tree world,
  // with data only when it is quad-tree data.
  if (auto* motion = dynamic_cast<SceneDataN*>(asset)) {
    auto mw = std::make_unique<MWorld>();
    mw->data = motion;
    world = std::move(mw);
    Arrived(DataBit);
    return;
  }
  auto qt = std::make_unique<QTWorld>();
  qt->data = dynamic_cast<QuadTreeSceneData*>(asset);
  world = std::move(qt);
  Arrived(DataBit);
}

void ZScene::Luacher() {
  active = true;
  if (lightmap) lightmap->Apply();
  if (scene) {
    ins_scene = engine::Instantiate(scene.get());
    if (ins_scene) ins_scene->setName("Scene");
  }
  if (light) {
    ins_light = engine::Instantiate(light.get());
    if (ins_light) ins_light->setName("Light");
  }
  // Last, because the world is handed the scene instance made above, which is null when there was
  // no template.
  if (world) world->Launch(ins_scene.get());
}

void ZScene::Update() {
  if (world) world->Update();
}

void ZScene::Draw() {
  if (world) world->Draw();
}

// The instances and the light-map set are destroyed as objects, while the two templates are
// unloaded as assets.
void ZScene::Dispose() {
  if (lightmap) engine::Object::Destroy(lightmap.get());
  if (ins_scene) engine::Object::Destroy(ins_scene.get());
  if (ins_light) engine::Object::Destroy(ins_light.get());
  engine::Resources::UnloadAsset(scene.get());
  engine::Resources::UnloadAsset(light.get());
  if (world) world->Dispose();
}

}  // namespace ZRender
