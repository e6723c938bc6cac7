#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/loaders/SceneAssets.h"
#include "assets/steps/AssetsAction.h"
#include "debugconsole/DebugRuntime.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "engine/srp/RenderPipelineManager.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/MissionTask.h"
#include "framework/core/ZFBase.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "resources/packs/MeshPack.h"
#include "resources/packs/PackManager.h"
#include "resources/packs/TexPack.h"
#include "engine/lua/LuaState.h"
#include "startup/Startup_lua.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"
#include "world/ZRenderModule.h"
#include "world/ZSceneMgr.h"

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

// The current framework scene's world: its update shows where the scene manager's update runs.
class SpyWorld : public ZRender::IWorld {
 public:
  void Launch(engine::GameObject*) override {}
  void Update() override { Note("scene.Update"); }
  void Draw() override {}
  void Dispose() override {}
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
  }
  void TearDown() override {
    ZFBase::DisposeAll();  // joins the download module's workers
    ResetAll();
    engine::Time::SetFixedFrameStep(0);
  }
  static void ResetAll() {
    engine::Player::Reset();
    ZRender::ZSceneMgr::ResetForTests();
    engine::RenderPipelineManager::ResetForTests();
    ZFBase::ResetForTests();
    AssetsAction::ResetForTests();
    MissionTask::ResetForTests();
    ZFRuntime::ResetForTests();
    LuaFileLoader::ResetForTests();
    ZFramework::Data::PackManager::ResetForTests();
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
  // A current framework scene whose world notes its updates.
  static void SpyScene() {
    auto scene = std::make_shared<ZRender::ZScene>("spy");
    scene->world = std::make_unique<SpyWorld>();
    ZRender::ZSceneMgr::Current = scene;
  }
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

  SpyScene();
  EXPECT_EQ(engine::RenderPipelineManager::beginCameraRendering().Count(), 0);
  EXPECT_FALSE(ZRender::ZSceneMgr::activeSceneChanged);

  engine::Player::Frame();
  EXPECT_TRUE(LuaFileLoader::UsePersistentFile);
  EXPECT_EQ(Take(), (Lines{// the frame
                           "scene.Update", "module.Update", "step.Update", "wait.Poll",
                           // after the frame's updates
                           "module.LateUpdate"}));
  // The render, frame-statistics and download modules are the runtime's own.
  EXPECT_TRUE(ZFBase::GetModule<ZRender::ZRenderModule>());
  EXPECT_TRUE(ZFBase::GetModuleByName("FrameManager"));
  EXPECT_EQ(ZFBase::GetModule<HttpManager>() != nullptr, MacroDefinition::AllowMultiThread);
  // The scene manager listens to every camera's begin event, and the render module to the
  // frame's, once each; the framework scene switch handler is in place.
  EXPECT_EQ(engine::RenderPipelineManager::beginCameraRendering().Count(), 1);
  EXPECT_EQ(engine::RenderPipelineManager::beginFrameRendering().Count(), 1);
  EXPECT_TRUE(ZRender::ZSceneMgr::activeSceneChanged);
  // The render module keeps its base's name.
  EXPECT_EQ(ZFBase::GetModuleByName("ZRenderModule"), nullptr);
  engine::Player::Frame();
  EXPECT_EQ(Take(), (Lines{"scene.Update", "module.Update", "step.Update", "wait.Poll", "module.LateUpdate"}));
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
  SpyScene();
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
  EXPECT_EQ(Take(), (Lines{"scene.Update"}));
  EXPECT_EQ(engine::RenderPipelineManager::beginCameraRendering().Count(), 1);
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
  // Three per-scene caches in use: the engine's scene change unloads the oldest.
  for (int k = 0; k < 3; ++k) SceneAssets::SetNewCache();
  ASSERT_EQ(SceneAssets::point, 3);
  engine::Handle<engine::Mesh> mesh = engine::Object::New<engine::Mesh>("rock");
  PackManager::sceneMesh->caches()[0] = {std::make_shared<ZFramework::Data::MeshArray>(1, mesh), 2, 2};

  // An engine scene change: generation 5, purging two back, before the per-scene caches.
  engine::SceneManager::LoadScene("town");
  engine::Player::Frame();
  EXPECT_EQ(SceneAssets::point, 2);
  EXPECT_EQ(PackManager::CacheID, 5);
  engine::Player::Frame();
  Take();
  EXPECT_FALSE(textures[0]);
  EXPECT_TRUE(textures[1]);
  EXPECT_FALSE(mesh);  // the scene mesh cache is purged too

  // A framework scene switch: the script client hears of it, then generation 6 purging one back.
  engine::Log::Reset();
  auto* client = engine::GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_TRUE(client->luaState()->DoString(R"(
    function OnLevelWasLoaded(level) print("level " .. level) end
  )"));
  ASSERT_TRUE(ZRender::ZSceneMgr::activeSceneChanged);
  ZRender::ZSceneMgr::activeSceneChanged(nullptr, std::make_shared<ZRender::ZScene>("town"));
  EXPECT_TRUE(engine::Log::Contains("level 0"));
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
    LocalSetting::IsChannel = c.channel;
    Take();
    runtime->StartDebug();
    runtime->StartDebug();  // nothing guards a second call
    const auto consoles = runtime->gameObject()->GetComponents<NetLog::DebugRuntime>();
    ASSERT_EQ(consoles.size(), c.adds ? 2u : 0u);
    for (auto* console : consoles) EXPECT_EQ(console->setting, &runtime->setting);  // shared, not copied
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
  const auto consoles = runtime->gameObject()->GetComponents<NetLog::DebugRuntime>();
  ASSERT_EQ(consoles.size(), 1u);
  EXPECT_EQ(consoles[0]->setting, &runtime->setting);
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
