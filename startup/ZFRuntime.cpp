/*
 * Runs the framework from one persistent object: Awake claims the instance slot and sets up the
 * shared packs, Start adds the modules and scene hooks, and the frame methods drive scenes,
 * modules, asset steps and main-thread tasks in turn. Most of these methods check IsInstance
 * first, so a duplicate object does no work. Scene changes clear the pack caches.
 */
#include "startup/ZFRuntime.h"

#include <memory>
#include <utility>

#include "assets/loaders/SceneAssets.h"
#include "assets/steps/AssetsAction.h"
#include "debugconsole/DebugRuntime.h"
#include "debugconsole/LuaFileWatcher.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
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

}  // namespace

ZFRuntime* ZFRuntime::Instance() { return StoredInstance().get(); }

void ZFRuntime::ResetForTests() {
  StoredInstance() = nullptr;
}

void ZFRuntime::Awake() {
  // A duplicate leaves before the shared setup; going on would replace the sceneMesh already in
  // use.
  if (Instance() != nullptr) {
    engine::Object::Destroy(gameObject());
    return;
  }
  MacroDefinition::TypeInit();
  ZFramework::Data::PackManager::Initial();
  ZFramework::Data::PackManager::sceneMesh = std::make_shared<ZFramework::Data::MeshPack>();
  ZFramework::Data::PackManager::sceneMesh->Initial(SceneMeshSlots);
  ZFramework::Data::TexPack::Initial(TextureSlots);
  StoredInstance() = this;
  // Keeps the object, and with it the frame updates, across scene loads.
  engine::GameObject::DontDestroyOnLoad(gameObject());
}

void ZFRuntime::Start() {
  if (!IsInstance()) return;
  LuaFileLoader::UsePersistentFile = setting.UsePersistentCode;
  ZRender::ZSceneMgr::Reg();
  morvane::Framework::ZFBase::AddModule<ZRender::ZRenderModule>();
  morvane::Framework::ZFBase::AddModule<morvane::Framework::FrameManager>();
  // The flag is read after Awake has run TypeInit. Without multithreading no HttpManager is added.
  if (MacroDefinition::AllowMultiThread) {
    using morvane::Framework::Http::HttpManager;
    morvane::Framework::ZFBase::AddModule<HttpManager>()->SetBaseAddress(LocalSetting::bundleUrl);
  }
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
  // Advances the queue that AppPreloading fills and polls; without this call its steps would not
  // move on.
  AssetsAction::UpdateState();
  morvane::Utils::MissionTask::MainUpdate();
}

void ZFRuntime::LateUpdate() {
  if (!IsInstance()) return;
  ZRender::ZSceneMgr::LateUpdate();
  morvane::Framework::ZFBase::LateUpdateAll();
}

void ZFRuntime::OnDestroy() {
  // A duplicate being destroyed must not release the HttpManager of the real instance.
  if (!IsInstance()) return;
  morvane::Framework::ZFBase::ReleaseModule<morvane::Framework::Http::HttpManager>();
}

void ZFRuntime::OnApplicationQuit() {
  // The module host's sub-thread must not outlive the process's objects.
  if (IsInstance()) morvane::Framework::ZFBase::Shutdown();
  // The Lua source watch's thread must not outlive the process's objects either.
  NetLog::LuaFileWatcher::Shutdown();
}

void ZFRuntime::OnEngineSceneChanged() {
  // The id moves on before the clearing, so Clear already runs under the new one.
  ZFramework::Data::PackManager::CacheID += 1;
  ZFramework::Data::PackManager::Clear(2);
  SceneAssets::UnloadCache(3);
}

void ZFRuntime::OnFrameworkSceneChanged() {
  // There may be no script client yet; the packs are cleared all the same.
  if (auto* client = engine::lua::LuaClient::Instance()) client->OnLevelLoaded(0);
  ZFramework::Data::PackManager::CacheID += 1;
  ZFramework::Data::PackManager::Clear(1);
}

void ZFRuntime::StartDebug() {
  // Channel builds never get the debug component, even with OpenDebug set.
  if (!setting.OpenDebug || LocalSetting::IsChannel) return;
  // The component receives a pointer to this runtime's own setting, so the runtime has to outlive
  // its use.
  gameObject()->AddComponent<NetLog::DebugRuntime>()->setting = &setting;
}
