#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/steps/AssetsAction.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "framework/core/ZFBase.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/TexPack.h"
#include "engine/lua/LuaState.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"

using morvane::Framework::ZFBase;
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

// Stands for the download module in the module host.
class SpyDownloads : public ZFBase {};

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
    h.unloadSceneCache = [](int32_t n) { Note("sceneAssets.UnloadCache " + std::to_string(n)); };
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
    // The frame-statistics module comes between the render and the download module.
    h.addHttpManager = [] {
      if (ZFBase::GetModuleByName("FrameManager")) Note("add.FrameManager");
      Note("add.HttpManager");
      ZFBase::AddModule<SpyDownloads>();
    };
    h.releaseHttpManager = [] {
      if (ZFBase::ReleaseModule<SpyDownloads>()) Note("release.HttpManager");
    };
    h.levelWasLoaded = [](int32_t level) { Note("lua.OnLevelWasLoaded " + std::to_string(level)); };
    h.isChannel = [this] { return channel; };
    h.addDebugRuntime = [](engine::GameObject* host, const DebugSetting& s) {
      Note("add.DebugRuntime " + host->name() + " " + s.ServerIP);
    };
  }
  void TearDown() override {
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
    ZFramework::Data::PackManager::ResetForTests();
    MacroDefinition::Reset();
    engine::Log::Reset();
    Journal().clear();
  }
  static std::vector<std::string> Take() { return std::exchange(Journal(), {}); }
  static ZFRuntime* CreateRuntime(const std::string& name = "runtime") {
    return engine::GameObject::Create(name)->AddComponent<ZFRuntime>();
  }

  std::function<void()> frameworkSceneChanged;
  bool channel = false;
};

using Lines = std::vector<std::string>;

TEST_F(FrameworkRuntime, CreationStartAndEachFrameRunInOrder) {
  ZFRuntime* runtime = CreateRuntime();
  // The pack caches are made at creation.
  ASSERT_TRUE(ZFramework::Data::PackManager::sceneMesh);
  EXPECT_EQ(ZFramework::Data::PackManager::sceneMesh->caches().size(), 4096u);
  EXPECT_EQ(ZFramework::Data::TexPack::caches().size(), 8192u);
  EXPECT_EQ(ZFramework::Data::PackManager::FixString, std::string(32, '0'));
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(ZFRuntime::Instance(), runtime);
  EXPECT_EQ(runtime->gameObject()->sceneHandle(), engine::SceneManager::DontDestroyOnLoadHandle);

  runtime->setting.UsePersistentCode = true;  // set on the scene object before its start
  ZFBase::AddModule<SpyModule>();
  AssetsAction::AddSetp<SpyStep>();
  MissionTask::WaitUntil([](int32_t) { return Note("wait.Poll"), false; }, 0, nullptr, 0);

  engine::Player::Frame();
  EXPECT_TRUE(LuaFileLoader::UsePersistentFile);
  EXPECT_EQ(Take(), (Lines{"scene.Reg", "add.ZRenderModule", "add.FrameManager",
                           "add.HttpManager", "scene.activeSceneChanged",
                           // the frame
                           "scene.Update", "module.Update", "step.Update", "wait.Poll",
                           // after the frame's updates
                           "scene.LateUpdate", "module.LateUpdate"}));
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"scene.Update", "module.Update", "step.Update", "wait.Poll", "scene.LateUpdate",
                           "module.LateUpdate"}));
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

  const auto meshes = ZFramework::Data::PackManager::sceneMesh;
  ZFramework::Data::TexPack::Initial(3);
  engine::Handle<ZFRuntime> second(CreateRuntime("second"));
  EXPECT_TRUE(Take().empty());
  // No pack caches made again.
  EXPECT_EQ(ZFramework::Data::PackManager::sceneMesh, meshes);
  EXPECT_EQ(ZFramework::Data::TexPack::caches().size(), 3u);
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
    MacroDefinition::AllowMultiThread = multi;
    ZFRuntime* runtime = CreateRuntime();
    engine::Player::Frame();
    auto started = Take();
    EXPECT_EQ(std::count(started.begin(), started.end(), "add.HttpManager"), multi ? 1 : 0);
    EXPECT_EQ(ZFBase::GetModule<SpyDownloads>() != nullptr, multi);
    engine::Object::Destroy(runtime->gameObject());
    engine::Player::Frame();
    auto ended = Take();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), "release.HttpManager"), multi ? 1 : 0);
  }
}

TEST_F(FrameworkRuntime, SceneChangesRaiseTheCacheGenerationAndPurge) {
  using ZFramework::Data::PackManager;
  using ZFramework::Data::TexPack;
  CreateRuntime();
  engine::Player::Frame();
  Take();
  // Textures last requested in generations 2 and 3, with generation 4 in force.
  PackManager::CacheID = 4;
  std::vector<engine::Handle<engine::Texture2D>> textures;
  for (int32_t stamp : {2, 3}) {
    auto* tex = engine::Object::New<engine::Texture2D>(1, 1);
    textures.emplace_back(tex);
    TexPack::caches()[stamp] = TexPack::TexCache{tex, stamp, 2};
  }
  engine::Handle<engine::Mesh> mesh = engine::Object::New<engine::Mesh>("rock");
  PackManager::sceneMesh->caches()[0] = {std::make_shared<ZFramework::Data::MeshArray>(1, mesh), 2, 2};

  // An engine scene change: generation 5, purging two back, before the per-scene caches.
  engine::SceneManager::LoadScene("town");
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"scene.Update", "scene.LateUpdate", "sceneAssets.UnloadCache 3"}));
  EXPECT_EQ(PackManager::CacheID, 5);
  engine::Player::Frame();
  Take();
  EXPECT_FALSE(textures[0]);
  EXPECT_TRUE(textures[1]);
  EXPECT_FALSE(mesh);  // the scene mesh cache is purged too

  // A framework scene switch: the level-loaded call, then generation 6 purging one back.
  ASSERT_TRUE(frameworkSceneChanged);
  frameworkSceneChanged();
  EXPECT_EQ(Take(), (Lines{"lua.OnLevelWasLoaded 0"}));
  EXPECT_EQ(PackManager::CacheID, 6);
  EXPECT_EQ(TexPack::caches()[3].state, 0);
  engine::Player::Frame();
  EXPECT_FALSE(textures[1]);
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
    channel = c.channel;
    Take();
    runtime->StartDebug();
    runtime->StartDebug();  // nothing guards a second call
    EXPECT_EQ(Take(), c.adds ? Lines(2, "add.DebugRuntime runtime 10.0.0.5") : Lines{});
  }
}

TEST_F(FrameworkRuntime, ScriptsStartTheDebugConsoleThroughTheRuntime) {
  InstallScriptBindings();
  engine::lua::LuaState state;
  OpenScriptBindings(state);
  // The helpers reach scripts through the client's bindings; the two unused ones do not.
  state.Run(R"(
    assert(Game.GoUtils.GetFullPath and Game.CameraUtils.CheckCollision and Game.FileUtils.md5file)
    assert(Game.TextureCutUtils.CutTexture and Game.ChatEmojiHelp.GetEmojiDic and Game.LogUtils.Error)
    assert(Game.GameUtils == nil and Game.ByteHelp == nil)
  )");
  // No runtime yet: a script error, never a null call.
  EXPECT_THROW(state.Run("Game.LogUtils.StartDebug()"), engine::lua::LuaError);
  ZFRuntime* runtime = CreateRuntime();
  runtime->setting.OpenDebug = true;
  runtime->setting.ServerIP = "10.0.0.5";
  Take();
  state.Run("Game.LogUtils.StartDebug()");
  EXPECT_EQ(Take(), Lines{"add.DebugRuntime runtime 10.0.0.5"});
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
