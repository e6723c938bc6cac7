#include "startup/ZFRuntime.h"

#include <memory>
#include <utility>

#include "assets/steps/AssetsAction.h"
#include "debugconsole/DebugRuntime.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/TexPack.h"
#include "startup/FrameManager.h"
#include "startup/lua/LuaFileLoader.h"
#include "world/ZRenderModule.h"
#include "world/ZSceneMgr.h"

namespace {

engine::Handle<ZFRuntime>& StoredInstance() {
  static engine::Handle<ZFRuntime> instance;
  return instance;
}

template <class F, class... Args>
void Invoke(const F& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

ZFRuntime* ZFRuntime::Instance() { return StoredInstance().get(); }

ZFRuntimeHooks& ZFRuntime::Hooks() {
  static ZFRuntimeHooks hooks;
  return hooks;
}

void ZFRuntime::ResetForTests() {
  StoredInstance() = nullptr;
  Hooks() = ZFRuntimeHooks{};
}

void ZFRuntime::Awake() {
  if (Instance() != nullptr) {
    engine::Object::Destroy(gameObject());
    return;
  }
  ZFramework::Data::PackManager::Initial();
  ZFramework::Data::PackManager::sceneMesh = std::make_shared<ZFramework::Data::MeshPack>();
  ZFramework::Data::PackManager::sceneMesh->Initial(SceneMeshSlots);
  ZFramework::Data::TexPack::Initial(TextureSlots);
  StoredInstance() = this;
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void ZFRuntime::Start() {
  if (!IsInstance()) return;
  auto& hooks = Hooks();
  LuaFileLoader::UsePersistentFile = setting.UsePersistentCode;
  ZRender::ZSceneMgr::Reg();
  morvane::Framework::ZFBase::AddModule<ZRender::ZRenderModule>();
  morvane::Framework::ZFBase::AddModule<morvane::Framework::FrameManager>();
  if (MacroDefinition::AllowMultiThread) Invoke(hooks.addHttpManager);
  engine::SceneManager::AddActiveSceneChanged(
      [](const engine::Scene&, const engine::Scene&) { OnEngineSceneChanged(); });
  ZRender::ZSceneMgr::activeSceneChanged = [](const std::shared_ptr<ZRender::ZScene>&,
                                               const std::shared_ptr<ZRender::ZScene>&) { OnFrameworkSceneChanged(); };
}

void ZFRuntime::Update() {
  if (!IsInstance()) return;
  ZRender::ZSceneMgr::Update();
  // Unscaled: a time scale of zero must not stop the modules.
  morvane::Framework::ZFBase::UpdateAll(engine::Time::unscaledDeltaTime());
  AssetsAction::UpdateState();
  morvane::Utils::MissionTask::MainUpdate();
}

void ZFRuntime::LateUpdate() {
  if (!IsInstance()) return;
  ZRender::ZSceneMgr::LateUpdate();
  morvane::Framework::ZFBase::LateUpdateAll();
}

void ZFRuntime::OnDestroy() {
  if (!IsInstance()) return;
  Invoke(Hooks().releaseHttpManager);
}

void ZFRuntime::OnApplicationQuit() {
  // The module host's sub-thread must not outlive the process's objects.
  if (IsInstance()) morvane::Framework::ZFBase::Shutdown();
}

void ZFRuntime::OnEngineSceneChanged() {
  auto& hooks = Hooks();
  ZFramework::Data::PackManager::CacheID += 1;
  ZFramework::Data::PackManager::Clear(2);
  Invoke(hooks.unloadSceneCache, 3);
}

void ZFRuntime::OnFrameworkSceneChanged() {
  auto& hooks = Hooks();
  Invoke(hooks.levelWasLoaded, 0);
  ZFramework::Data::PackManager::CacheID += 1;
  ZFramework::Data::PackManager::Clear(1);
}

void ZFRuntime::StartDebug() {
  const bool channel = Hooks().isChannel && Hooks().isChannel();
  if (!setting.OpenDebug || channel) return;
  gameObject()->AddComponent<NetLog::DebugRuntime>()->setting = &setting;
}
