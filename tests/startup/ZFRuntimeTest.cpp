#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/steps/AssetsAction.h"
#include "assets/loaders/SceneAssets.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"

using morvane::Framework::ZFBase;
using morvane::Framework::Http::HttpManager;
using morvane::Utils::MissionTask;

namespace {

std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}
void Note(std::string line) { Journal().push_back(std::move(line)); }

class SpyModule : public ZFBase {
 public:
  float lastTime = -1;

 protected:
  void Update(float time) override {
    lastTime = time;
    Note("module.Update");
  }
  void LateUpdate() override { Note("module.LateUpdate"); }
};

class SpyStep : public AssetsAction {
 public:
  void Update() override { Note("step.Update"); }
};

class FrameworkRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::Time::SetFixedFrameStep(0.1);
    auto& h = ZFRuntime::Hooks();
    h.packManagerInitial = [] { Note("packs.Initial"); };
    h.sceneMeshInitial = [](int32_t slots) { Note("sceneMesh.Initial " + std::to_string(slots)); };
    h.texPackInitial = [](int32_t slots) { Note("texPack.Initial " + std::to_string(slots)); };
    h.raiseCacheId = [] { Note("CacheID+1"); };
    h.packManagerClear = [](int32_t n) { Note("packs.Clear " + std::to_string(n)); };
    h.sceneManagerReg = [] { Note("scene.Reg"); };
    h.sceneManagerUpdate = [] { Note("scene.Update"); };
    h.sceneManagerLateUpdate = [] { Note("scene.LateUpdate"); };
    h.setFrameworkSceneChanged = [this](std::function<void()> handler) {
      Note("scene.activeSceneChanged");
      frameworkSceneChanged = std::move(handler);
    };
    h.addRenderModule = [] {
      Note(ZFBase::GetModuleByName("FrameManager") ? "FrameManager before ZRenderModule" : "add.ZRenderModule");
    };
    h.addDebugRuntime = [](engine::GameObject* host, const DebugSetting& s) {
      Note("add.DebugRuntime " + host->name() + " " + s.ServerIP);
    };
  }
  void TearDown() override {
    ZFBase::DisposeAll();  // joins the download module's workers
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  static void ResetAll() {
    engine::Player::Reset();
    ZFBase::ResetForTests();
    AssetsAction::ResetForTests();
    MissionTask::ResetForTests();
    ZFRuntime::ResetForTests();
    LuaFileLoader::ResetForTests();
    MacroDefinition::Reset();
    LocalSetting::Reset();
    SceneAssets::Reset();
    engine::lua::LuaClient::Reset();
    engine::Application::Reset();
    engine::Log::Reset();
    Journal().clear();
  }
  static std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
  static ZFRuntime* CreateRuntime(const std::string& name = "runtime") {
    return engine::GameObject::Create(name)->AddComponent<ZFRuntime>();
  }

  std::function<void()> frameworkSceneChanged;
};

using Lines = std::vector<std::string>;

TEST_F(FrameworkRuntime, CreationStartAndEachFrameRunInOrder) {
  ZFRuntime* runtime = CreateRuntime();
  EXPECT_EQ(Take(), (Lines{"packs.Initial", "sceneMesh.Initial 4096", "texPack.Initial 8192"}));
  EXPECT_EQ(ZFRuntime::Instance(), runtime);
  EXPECT_EQ(runtime->gameObject()->sceneHandle(), engine::SceneManager::DontDestroyOnLoadHandle);

  runtime->setting.UsePersistentCode = true;  // set on the scene object before its start
  ZFBase::AddModule<SpyModule>();
  AssetsAction::AddSetp<SpyStep>();
  MissionTask::WaitUntil([](int32_t) { return Note("wait.Poll"), false; }, 0, nullptr, 0);

  engine::Player::Frame();
  EXPECT_TRUE(LuaFileLoader::UsePersistentFile);
  EXPECT_EQ(Take(), (Lines{"scene.Reg", "add.ZRenderModule", "scene.activeSceneChanged",
                           // the frame
                           "scene.Update", "module.Update", "step.Update", "wait.Poll",
                           // after the frame's updates
                           "scene.LateUpdate", "module.LateUpdate"}));
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"scene.Update", "module.Update", "step.Update", "wait.Poll", "scene.LateUpdate",
                           "module.LateUpdate"}));
  EXPECT_TRUE(ZFBase::GetModuleByName("FrameManager"));
}

TEST_F(FrameworkRuntime, TheEditorFlagIsTakenFromTheEngineAtStartUp) {
  // The host sets the engine's flag after the process started; the switch still holds its
  // static default then.
  engine::Application::State().isEditor = true;
  MacroDefinition::IsEditor = false;
  CreateRuntime();
  EXPECT_TRUE(MacroDefinition::IsEditor);
  MacroDefinition::IsEditor = false;  // a script's write stands: later start-up calls keep it
  MacroDefinition::TypeInit();
  EXPECT_FALSE(MacroDefinition::IsEditor);
}

TEST_F(FrameworkRuntime, ModulesSeeTheUnscaledFrameTime) {
  CreateRuntime();
  auto module = ZFBase::AddModule<SpyModule>();
  engine::Time::setTimeScale(0);
  engine::Player::RunFrames(2);
  EXPECT_FLOAT_EQ(module->lastTime, 0.1f);
}

TEST_F(FrameworkRuntime, ASecondRuntimeIsDestroyedAtCreationAndDoesNothing) {
  ZFRuntime* first = CreateRuntime("first");
  engine::Player::Frame();
  Take();

  engine::Handle<ZFRuntime> second(CreateRuntime("second"));
  EXPECT_TRUE(Take().empty());  // no pack caches made again
  engine::Player::Frame();
  EXPECT_FALSE(second);
  EXPECT_EQ(ZFRuntime::Instance(), first);
  // Only the first runtime's frame ran; no module was added twice.
  EXPECT_EQ(Take(), (Lines{"scene.Update", "scene.LateUpdate"}));
}

TEST_F(FrameworkRuntime, TheDownloadModuleComesAndGoesWithMultiThreading) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi);
    ResetAll();
    SetUp();
    LocalSetting::bundleUrl = "http://127.0.0.1:9/cdn/assetsbundle/";
    MacroDefinition::AllowMultiThread = multi;
    ZFRuntime* runtime = CreateRuntime();
    engine::Player::Frame();
    // No host has to install anything: the runtime adds the real download module itself.
    auto http = ZFBase::GetModule<HttpManager>();
    ASSERT_EQ(http != nullptr, multi);
    if (multi) {
      EXPECT_EQ(http->BaseUrl(), "http://127.0.0.1:9");
      EXPECT_EQ(http->BasePath(), "/cdn/assetsbundle/");
    }
    engine::Object::Destroy(runtime->gameObject());
    engine::Player::Frame();
    EXPECT_FALSE(ZFBase::GetModule<HttpManager>());
    EXPECT_EQ(HttpManager::Instance, nullptr);  // disposed, not only dropped
  }
}

TEST_F(FrameworkRuntime, SceneChangesRaiseTheCacheGenerationAndPurge) {
  CreateRuntime();
  engine::Player::Frame();
  Take();
  // Three per-scene caches in use: the engine's scene change unloads the oldest.
  for (int k = 0; k < 3; ++k) SceneAssets::SetNewCache();
  ASSERT_EQ(SceneAssets::point, 3);

  engine::SceneManager::LoadScene("town");
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"scene.Update", "scene.LateUpdate", "CacheID+1", "packs.Clear 2"}));
  EXPECT_EQ(SceneAssets::point, 2);

  // The script client hears of the framework's scene switch before the caches are purged.
  engine::Log::Reset();
  auto* client = engine::GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_TRUE(client->luaState()->DoString(R"(
    function OnLevelWasLoaded(level) print("level " .. level) end
  )"));
  ASSERT_TRUE(frameworkSceneChanged);
  frameworkSceneChanged();
  EXPECT_TRUE(engine::Log::Contains("level 0"));
  EXPECT_EQ(Take(), (Lines{"CacheID+1", "packs.Clear 1"}));
}

TEST_F(FrameworkRuntime, StartDebugAddsAConsoleOnlyWhenAllowedOutsideChannelBuilds) {
  struct Case {
    bool openDebug;
    bool channel;
    bool adds;
  };
  for (const auto& c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    SCOPED_TRACE(testing::Message() << c.openDebug << c.channel);
    ResetAll();
    SetUp();
    ZFRuntime* runtime = CreateRuntime();
    runtime->setting.OpenDebug = c.openDebug;
    runtime->setting.ServerIP = "10.0.0.5";
    LocalSetting::IsChannel = c.channel;
    Take();
    runtime->StartDebug();
    runtime->StartDebug();  // nothing guards a second call
    EXPECT_EQ(Take(), c.adds ? Lines(2, "add.DebugRuntime runtime 10.0.0.5") : Lines{});
  }
}

TEST_F(FrameworkRuntime, QuittingJoinsTheModuleSubThread) {
  CreateRuntime();
  ZFBase::AddModule<SpyModule>();
  engine::Player::Frame();
  ZFBase::OpenSubThread();
  engine::Player::Frame();
  engine::Player::Quit();
  EXPECT_EQ(ZFBase::SubThreadsAlive(), 0);
}

}  // namespace
