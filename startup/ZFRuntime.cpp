#include "startup/ZFRuntime.h"

#include <utility>

#include "assets/steps/AssetsAction.h"
#include "debugconsole/DebugRuntime.h"
#include "debugconsole/LuaFileWatcher.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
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
  if (MacroDefinition::AllowMultiThread) Invoke(hooks.addHttpManager);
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
  Invoke(Hooks().releaseHttpManager);
}

void ZFRuntime::OnApplicationQuit() {
  // The module host's sub-thread must not outlive the process's objects.
  if (IsInstance()) morvane::Framework::ZFBase::Shutdown();
  // The Lua source watch's thread must not outlive the process's objects either.
  NetLog::LuaFileWatcher::Shutdown();
}

void ZFRuntime::OnEngineSceneChanged() {
  auto& hooks = Hooks();
  Invoke(hooks.raiseCacheId);
  Invoke(hooks.packManagerClear, 2);
  Invoke(hooks.unloadSceneCache, 3);
}

void ZFRuntime::OnFrameworkSceneChanged() {
  auto& hooks = Hooks();
  Invoke(hooks.levelWasLoaded, 0);
  Invoke(hooks.raiseCacheId);
  Invoke(hooks.packManagerClear, 1);
}

void ZFRuntime::StartDebug() {
  const bool channel = Hooks().isChannel && Hooks().isChannel();
  if (!setting.OpenDebug || channel) return;
  gameObject()->AddComponent<NetLog::DebugRuntime>()->setting = &setting;
}
