#include "startup/ZFRuntime.h"

#include <utility>

#include "assets/loaders/SceneAssets.h"
#include "assets/steps/AssetsAction.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "startup/FrameManager.h"
#include "startup/lua/LuaFileLoader.h"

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
  MacroDefinition::TypeInit();
  auto& hooks = Hooks();
  Invoke(hooks.packManagerInitial);
  Invoke(hooks.sceneMeshInitial, SceneMeshSlots);
  Invoke(hooks.texPackInitial, TextureSlots);
  StoredInstance() = this;
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void ZFRuntime::Start() {
  if (!IsInstance()) return;
  auto& hooks = Hooks();
  LuaFileLoader::UsePersistentFile = setting.UsePersistentCode;
  Invoke(hooks.sceneManagerReg);
  Invoke(hooks.addRenderModule);
  morvane::Framework::ZFBase::AddModule<morvane::Framework::FrameManager>();
  if (MacroDefinition::AllowMultiThread) {
    using morvane::Framework::Http::HttpManager;
    morvane::Framework::ZFBase::AddModule<HttpManager>()->SetBaseAddress(LocalSetting::bundleUrl);
  }
  engine::SceneManager::AddActiveSceneChanged(
      [](const engine::Scene&, const engine::Scene&) { OnEngineSceneChanged(); });
  Invoke(hooks.setFrameworkSceneChanged, std::function<void()>(&ZFRuntime::OnFrameworkSceneChanged));
}

void ZFRuntime::Update() {
  if (!IsInstance()) return;
  Invoke(Hooks().sceneManagerUpdate);
  // Unscaled: a time scale of zero must not stop the modules.
  morvane::Framework::ZFBase::UpdateAll(engine::Time::unscaledDeltaTime());
  AssetsAction::UpdateState();
  morvane::Utils::MissionTask::MainUpdate();
}

void ZFRuntime::LateUpdate() {
  if (!IsInstance()) return;
  Invoke(Hooks().sceneManagerLateUpdate);
  morvane::Framework::ZFBase::LateUpdateAll();
}

void ZFRuntime::OnDestroy() {
  if (!IsInstance()) return;
  morvane::Framework::ZFBase::ReleaseModule<morvane::Framework::Http::HttpManager>();
}

void ZFRuntime::OnApplicationQuit() {
  // The module host's sub-thread must not outlive the process's objects.
  if (IsInstance()) morvane::Framework::ZFBase::Shutdown();
}

void ZFRuntime::OnEngineSceneChanged() {
  auto& hooks = Hooks();
  Invoke(hooks.raiseCacheId);
  Invoke(hooks.packManagerClear, 2);
  SceneAssets::UnloadCache(3);
}

void ZFRuntime::OnFrameworkSceneChanged() {
  auto& hooks = Hooks();
  if (auto* client = engine::lua::LuaClient::Instance()) client->OnLevelLoaded(0);
  Invoke(hooks.raiseCacheId);
  Invoke(hooks.packManagerClear, 1);
}

void ZFRuntime::StartDebug() {
  if (!setting.OpenDebug || LocalSetting::IsChannel) return;
  Invoke(Hooks().addDebugRuntime, gameObject(), setting);
}
