/*
 * Carries a scene from its load to being current and passes frame and camera calls on to it.
 * LoadSceneAsync installs OnLoadComplete on the new scene, and the arrival of the last part leads
 * through it to LoadScene, which makes the switch. Until then the previous scene stays current and
 * keeps updating and drawing.
 */
#include "world/ZSceneMgr.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/srp/RenderPipelineManager.h"
#include "world/DrawBuffer.h"

namespace ZRender {

namespace {

// The identity of the manager's begin-camera subscriptions.
const char beginCameraOwner = 0;

void OnLoadComplete(const std::shared_ptr<ZScene>& scene) { ZSceneMgr::LoadScene(scene); }

}  // namespace

void ZSceneMgr::Reg() {
  RegisterWorldTypes();
  engine::RenderPipelineManager::beginCameraRendering().Add(&beginCameraOwner, &ZSceneMgr::BeginCameraRendering);
}

void ZSceneMgr::UnReg() { engine::RenderPipelineManager::beginCameraRendering().Remove(&beginCameraOwner); }

std::shared_ptr<ZScene> ZSceneMgr::LoadSceneAsync(const std::string& key) {
  // Repeated here so that loading does not depend on an earlier Reg.
  RegisterWorldTypes();
  auto scene = std::make_shared<ZScene>(key);
  scene->type = ZScene::WorldType::Motion;
  // Set before PreLoad, because the last part may arrive while PreLoad is still running and the
  // handler is called at that moment.
  scene->LoadCompelete = &OnLoadComplete;
  try {
    scene->PreLoad();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string(e.what()) + "/" + engine::StackTraceOf(e));
  }
  return scene;
}

void ZSceneMgr::LoadScene(const std::shared_ptr<ZScene>& scene) {
  if (!scene) return;
  // The new scene is launched while the old one still exists; the old one is disposed of only
  // after the handler has been given both.
  scene->Luacher();
  auto old = Current;
  Current = scene;
  if (activeSceneChanged) {
    // A handler that throws a standard exception is logged, so the old scene is still disposed of
    // below.
    try {
      activeSceneChanged(old, scene);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  if (old) old->Dispose();
}

void ZSceneMgr::BeginCameraRendering(engine::ScriptableRenderContext&, engine::Camera*) {
  // Written anew for each camera, replacing whatever was set before, including a value from
  // ZRenderModule::SetPause.
  DrawBuffer::enabled = EnableDraw;
  if (EnableDraw && Current) Current->Draw();
}

void ZSceneMgr::Update() {
  if (Current) Current->Update();
}

void ZSceneMgr::ResetForTests() {
  UnReg();
  // Repeats until nothing is left to remove, since several calls of Reg leave several
  // subscriptions and UnReg asks for one removal.
  while (engine::RenderPipelineManager::beginCameraRendering().Remove(&beginCameraOwner)) {
  }
  EnableDraw = true;
  Current.reset();
  activeSceneChanged = nullptr;
}

}  // namespace ZRender
