/*
 * Binds a big world to the scene and passes engine events on to its control. Start obtains the
 * control and publishes it as the current world; Update then steps its loading until the light
 * stage, which is applied once, guarded by init. LateUpdate and the camera callback do nothing for
 * a world that has not passed WorldInitial. The layer setters split: SetLayer goes to this scene's
 * control, while SetLod and SetMaxDistance write the static per-layer tables.
 */
#include "world/bigworld/QuadTreeScene.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"
#include "engine/srp/RenderPipelineManager.h"
#include "world/DrawBuffer.h"
#include "world/FrustumCut.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/bigworld/QuadTreeWorld.h"
#include "world/bigworld/WorldControl.h"

namespace ZRender {

namespace {
const bool registered = (QuadTreeScene::RegisterType(), true);

bool Drawable(const BigWorld::WorldControl& wc) { return wc.loadState > BigWorld::LoadState::WorldInitial; }
}  // namespace

void QuadTreeScene::Start() {
  engine::Vector3 position{};
  engine::Vector3 forward(0, 0, 1);
  // Without a main camera the world is requested from the origin, looking along +z.
  if (engine::Camera* cam = engine::Camera::main()) {
    position = cam->transform()->position();
    forward = cam->transform()->forward();
  }
  wc = BigWorld::WorldAssetManager::GetWorld(SceneKey, position, forward);
  QuadTreeWorld::currWorld = wc;
  if (!wc->qtData) return;
  wc->SetParent(Parents, transform());
  // A control that already stands at LightDone gets its light here, and init keeps Update from
  // applying it again.
  if (wc->loadState >= BigWorld::LoadState::LightDone) ApplyLightStage();
}

void QuadTreeScene::ApplyLightStage() {
  init = true;
  wc->SetParent(Parents, transform());
  wc->ApplyLight();
  if (CallBack) CallBack();
}

void QuadTreeScene::Update() {
  if (!wc) return;
  if (wc->loadState <= BigWorld::LoadState::LoadLight) {
    wc->PreLoading();
    // PreLoading may have moved the state on, so it is tested afterwards, and the parents are in
    // place before LateUpdate or a draw uses the world.
    if (Drawable(*wc)) wc->SetParent(Parents, transform());
  } else if (wc->loadState == BigWorld::LoadState::LightDone && !init) {
    ApplyLightStage();
  }
}

void QuadTreeScene::LateUpdate() {
  active = gameObject() && gameObject()->activeInHierarchy();
  if (wc && Drawable(*wc)) wc->LateUpdate();
}

void QuadTreeScene::OnEnable() {
  DrawBuffer::enabled = true;
  engine::Handle<QuadTreeScene> self(this);
  // Removing first keeps one subscription per scene when enabling is repeated. The callback goes
  // through a handle, so it does nothing once the scene is gone.
  engine::RenderPipelineManager::beginCameraRendering().Remove(this);
  engine::RenderPipelineManager::beginCameraRendering().Add(
      this, [self](engine::ScriptableRenderContext& context, engine::Camera* camera) {
        if (QuadTreeScene* s = self.get()) s->BeginCameraRendering(context, camera);
      });
  // Clearing both defeats the unchanged-view shortcut in QuadTreeWorld::MainCull, so the first
  // cull after enabling is a full one.
  FrustumCut::SameFrustum = false;
  FrustumCut::SameFrame = 0;
}

void QuadTreeScene::OnDisable() {
  DrawBuffer::enabled = false;
  engine::RenderPipelineManager::beginCameraRendering().Remove(this);
}

void QuadTreeScene::OnDestroy() {
  CustomRender::OnDestroy();
  engine::RenderPipelineManager::beginCameraRendering().Remove(this);
  if (wc) {
    wc->Dispose();
    // The current world is this control's no longer.
    if (QuadTreeWorld::currWorld.lock() == wc) QuadTreeWorld::currWorld.reset();
  }
  wc.reset();
}

void QuadTreeScene::BeginCameraRendering(engine::ScriptableRenderContext&, engine::Camera*) {
  DrawBuffer::enabled = EnableDraw;
  if (!EnableDraw) return;
  // The planes come from the main camera, whichever camera raised the event.
  FrustumCut::UpdatePlane(engine::Camera::main());
  if (wc && Drawable(*wc)) wc->Draw();
}

void QuadTreeScene::ImmediateDraw() {
  FrustumCut::SameFrustum = false;
  if (wc) wc->ImmediateDraw();
}

void QuadTreeScene::SetLayer(int32_t layer, bool state) {
  if (wc) wc->SetLayer(layer, state);
}

void QuadTreeScene::SetLod(int32_t layer, float x, float y, float z) { QuadTreeWorld::SetLodG(layer, x, y, z); }

void QuadTreeScene::SetMaxDistance(int32_t layer, float distance) { QuadTreeWorld::SetMaxDistanceG(layer, distance); }

void QuadTreeScene::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("QuadTreeScene")) {
    engine::TypeBuilder<QuadTreeScene, engine::Behaviour>("QuadTreeScene", "Behaviour")
        .Field("SceneKey", &QuadTreeScene::SceneKey)
        .Field("Parents", &QuadTreeScene::Parents, "Transform[]");
  }
  if (!engine::content::ContentTypes::Find("QuadTreeScene"))
    engine::content::RegisterRegistryComponent<QuadTreeScene>("QuadTreeScene");
}

}  // namespace ZRender
