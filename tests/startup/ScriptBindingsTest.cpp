/*
 * Runs Lua scripts against the native systems through their bindings and then checks both sides:
 * the globals a script left behind, and the C++ statics, files and modules it touched. The first
 * test starts its script through a client and a code pack, while the other two open the bindings
 * on a bare state. The systems keep their state in statics, so the fixture resets them before and
 * after each test. Settings paths, record files, modules and the code pack must be in place before
 * the script that uses them runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "assets/steps/AssetsAction.h"
#include "assets/version/AssetsVersion.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/ResourceLoader.h"
#include "framework/core/MacroDefinition.h"
#include "framework/core/ZFBase.h"
#include "framework/ini/INIReader.h"
#include "framework/net/HttpManager.h"
#include "framework/settings/LocalSetting.h"
#include "pipeline/ShadowCasterPass.h"
#include "pipeline/ShadowUnitMono.h"
#include "startup/Startup_lua.h"
#include "startup/SDKTool.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/content/LuaPackWriter.h"

using engine::lua::LuaClient;
using engine::lua::LuaState;
using morvane::Framework::ZFBase;
using morvane::Framework::Http::HttpManager;

namespace {

// Searches logged errors only, so text logged at another level does not count as found. A partial
// match is enough.
bool LogHas(const std::string& part) {
  for (const auto& m : engine::Log::Messages(engine::LogType::Error))
    if (m.find(part) != std::string::npos) return true;
  return false;
}

class ScriptBindings : public ::testing::Test {
 protected:
  // The reset comes first because it also resets LocalSetting; run later, it would undo the two
  // folder paths set here.
  void SetUp() override {
    ResetAll();
    LocalSetting::streamPath = (dir / "stream").string();
    LocalSetting::persistentDataPath = (dir / "persist").string();
    // net=lan selects the [lan] section, whose AssetsUrl and Template the main script reads back.
    dir.Write("stream/BaseSetting.ini",
              "[Option]\nnet=lan\nappVersion=1.0.0\n[lan]\nAssetsUrl=http://content.test/\nTemplate=http://t.test/\n");
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    LuaFileLoader::ResetForTests();
    engine::lua::ResourceLoader::Reset();
    LuaClient::Reset();
    ZFBase::ResetForTests();
    AssetsAction::ResetForTests();
    ZFRuntime::ResetForTests();
    Game::SDKTool::ResetForTests();
    engine::Player::Reset();
    LocalSetting::Reset();
    MacroDefinition::Reset();
    AppVersion::Reset();
    AssetsVersionControl::Reset();
    // Undoes the 0.1 second step of the first test, which would otherwise carry over into later
    // tests.
    engine::Time::SetFixedFrameStep(0);
    engine::Log::Reset();
  }
  // T chooses the conversion from the Lua value. Ask for std::optional where the global may be
  // nil, as with "missing" below.
  template <class T>
  T Global(LuaState& state, const char* name) {
    return state.Globals().Get<T>(name);
  }

  morvane::test::TempDir dir;
};

// The client runs "Main.lua" from the main pack; the script drives the settings, the module host,
// the frame statistics, the step list and the app version through their bindings.
TEST_F(ScriptBindings, MainScriptDrivesTheSystemThroughTheBindings) {
  // Results go into globals because locals end with Main and the test reads the globals table. The
  // record list is taken before the second LoadNetVersion. That function is used in both its
  // forms, first with a file path and then with a table of bytes.
  const char* main = R"(
    local ZFBase = morvane.Framework.ZFBase
    function Main()
      LocalSetting.Initial()
      section = LocalSetting.NetScetion
      template = LocalSetting.GetString(section, "Template")
      missing = LocalSetting.GetString(section, "Nothing")
      bundleUrl = LocalSetting.bundleUrl
      stored = LocalSetting.SetString("game", "lastSelectServer", "2")
      refused = LocalSetting.SetString("game", "bad=key", "1")
      sections = table.concat(LocalSetting.GetAllSections(), ",")
      appVersion = LocalSetting.assetsOption.appVersion

      local fm = ZFBase.GetModuleByName("FrameManager")
      sameByType = ZFBase.GetModuleByType(morvane.Framework.FrameManager) == fm
      noModule = ZFBase.GetModuleByName("Nothing") == nil
      fm.maxNumFrames = 10
      fm.StateChanged = function(m) periods = (periods or 0) + 1; average = m.AverageFPS end
      local http = ZFBase.GetModuleByType("HttpManager")
      http.MaxTask = 20
      maxTask = http.MaxTask
      httpIsInstance = morvane.Framework.Http.HttpManager.Instance == http

      local step = AssetsAction()
      AssetsAction.AddSetp(step)
      currentIsStep = AssetsAction.GetCurrentStep() == step
      byType = AssetsAction.GetStepByType(AssetsAction) == step
      compare = AppVersion.CompareNumber("1.2.10", "1.2.9")
      needUpdate = AppVersion.SetAppVersion(LocalSetting.assetsOption.appVersion, "1.1.0") == AppState.NeedUpdate
      MacroDefinition.IsDebug = true

      AssetsVersionControl.LoadNetVersion(LocalSetting.RecordPath .. "/assets7.txt")
      bundlePath = AssetsVersionControl.GetAssetsPath("ui/Main/Panel")
      panelSize = AssetsVersionControl.GetAssetsSize("ui/main/panel")
      missingPath = AssetsVersionControl.GetAssetsPath("ui/main/nothing")
      realName = AssetsVersionControl.GetRealName("zip/abb0")
      records = AssetsVersionControl.GetRecord()
      AssetsVersionControl.LoadNetVersion({string.byte("[zip]\nabb0=abb0_2,5\n", 1, -1)})
      reloadedName = AssetsVersionControl.GetRealName("zip/abb0")
      basis = AssetsVersionControl.sec_Basis
    end
  )";
  engine::Time::SetFixedFrameStep(0.1);  // ten frames a second
  // Each entry gives a stored name and a size, so panel is kept as ui_main_1 with size 1234. The
  // file must exist before the client is added, since Main loads it.
  dir.Write("persist/assets/assets7.txt", "[ui/main]\npanel=ui_main_1,1234\n[zip]\nabb0=abb0_1,10\n");
  dir.Write("persist/android/ui/main/ui_main_1.ab", "bundle");
  auto runtimeObject = engine::GameObject::Create("runtime");
  runtimeObject->AddComponent<ZFRuntime>();
  // Main looks up FrameManager and HttpManager, so this frame has to run before the client is
  // added.
  engine::Player::Frame();  // the runtime's start adds the modules

  LuaFileLoader::Instance().bundle = std::make_shared<LuaBundle>();
  // The pack must be registered before the client is added. No frame runs between AddComponent and
  // the checks below, so Main has to run while the component is being added.
  LuaFileLoader::Instance().bundle->AddCode("abb0", morvane::tools::WriteLuaPack({{"main", main, true}}));
  InstallScriptBindings();
  InstallScriptBindings();  // a second installation replaces the first
  auto* client = runtimeObject->AddComponent<LuaClient>();
  LuaState& state = *client->luaState();
  // The refused key is the only error.
  ASSERT_EQ(engine::Log::Count(engine::LogType::Error), 1);
  // The refused key contains the equals sign that separates key from value in an ini line.
  EXPECT_TRUE(LogHas("refused [game] bad=key"));

  EXPECT_EQ(Global<std::string>(state, "section"), "lan");
  EXPECT_EQ(Global<std::string>(state, "template"), "http://t.test/");
  // A key that the section lacks comes back as nil, not as an empty string.
  EXPECT_EQ(Global<std::optional<std::string>>(state, "missing"), std::nullopt);
  // This is the AssetsUrl of the chosen section with assetsbundle/ appended.
  EXPECT_EQ(Global<std::string>(state, "bundleUrl"), "http://content.test/assetsbundle/");
  EXPECT_TRUE(Global<bool>(state, "stored"));
  EXPECT_FALSE(Global<bool>(state, "refused"));
  // [Option] is in the same file and "game" was written just before the call, yet neither is
  // listed.
  EXPECT_EQ(Global<std::string>(state, "sections"), "lan");
  EXPECT_EQ(Global<std::string>(state, "appVersion"), "1.0.0");
  // Reading the file itself shows that SetString reached the disk without a separate save call in
  // the script.
  EXPECT_NE(morvane::test::ReadFileBytes(LocalSetting::UserSettingsPath()).find("lastSelectServer=2"),
            std::string::npos);

  EXPECT_TRUE(Global<bool>(state, "sameByType"));
  EXPECT_TRUE(Global<bool>(state, "noModule"));
  // The script asked for 20 and reads back 16, so the module limits the value.
  EXPECT_EQ(Global<int>(state, "maxTask"), 16);
  EXPECT_TRUE(Global<bool>(state, "httpIsInstance"));
  EXPECT_TRUE(Global<bool>(state, "currentIsStep"));
  EXPECT_TRUE(Global<bool>(state, "byType"));
  // The step created in Lua sits in the same native list that C++ code uses.
  EXPECT_EQ(AssetsAction::Count(), 1);
  // The parts compare as numbers: 10 is greater than 9, although "1.2.10" sorts before "1.2.9" as
  // text.
  EXPECT_EQ(Global<int>(state, "compare"), 1);
  EXPECT_TRUE(Global<bool>(state, "needUpdate"));
  EXPECT_EQ(AppVersion::network_app_version, "1.1.0");
  EXPECT_TRUE(MacroDefinition::IsDebug);

  // The request was spelled ui/Main/Panel, so the lookup ignores case and the path uses the
  // lower-case folder with the stored name.
  EXPECT_EQ(Global<std::string>(state, "bundlePath"), (dir / "persist/android/ui/main/ui_main_1.ab").string());
  EXPECT_EQ(Global<int>(state, "panelSize"), 1234);
  // Unlike a missing setting, an unknown asset gives an empty string.
  EXPECT_EQ(Global<std::string>(state, "missingPath"), "");
  EXPECT_EQ(Global<std::string>(state, "realName"), "zip/abb0_1");
  // Path requests are recorded in the spelling the script used, including the one that found
  // nothing. The size and real-name lookups made before GetRecord leave no entry.
  EXPECT_EQ(Global<std::string>(state, "records"), "ui/Main/Panel,ui/main/nothing");
  // The second load replaced abb0_1 with abb0_2 for the same key.
  EXPECT_EQ(Global<std::string>(state, "reloadedName"), "zip/abb0_2");
  EXPECT_EQ(Global<std::string>(state, "basis"), "basis");

  // One statistics period of one second.
  engine::Player::RunFrames(11);
  // With maxNumFrames at 10 and 0.1 seconds a frame, a period spans 10 frames, or one second.
  // Eleven frames therefore complete one period but not a second, and its average is 10 / 1.0 =
  // 10.
  EXPECT_EQ(Global<int>(state, "periods"), 1);
  EXPECT_EQ(Global<int>(state, "average"), 10);

  // Wrong arguments are script errors naming the call, never crashes.
  EXPECT_FALSE(state.DoString("morvane.Framework.ZFBase.GetModuleByType({})"));
  // DoString reports the failure through its false result and leaves the message in the error log,
  // where this check finds it.
  EXPECT_TRUE(LogHas("bad argument #1 to 'morvane.Framework.ZFBase.GetModuleByType'"));
  EXPECT_FALSE(state.DoString("morvane.Framework.ZFBase.GetModuleByName('FrameManager').maxNumFrames = 'many'"));
  // Assigning to a bound property checks the type just as a call does.
  EXPECT_TRUE(LogHas("number expected, got string"));
}

TEST_F(ScriptBindings, ADownloadQueuedByAScriptCallsItBackWithTheRecord) {
  dir.Write("server/files/a.txt", "payload");
  morvane::test::LoopbackServer server(dir / "server");
  // The module is now held by the module list and by this pointer. Both must let go before it can
  // be destroyed, hence the reset near the end.
  auto http = ZFBase::AddModule<HttpManager>();
  http->SetBaseAddress(server.BaseUrl() + "/files/");
  LuaState state;
  OpenScriptBindings(state);
  state.SetGlobal("folder", (dir / "down").string());
  state.Run(R"(
    local http = morvane.Framework.ZFBase.GetModuleByName("HttpManager")
    record = http:Download(folder, "a.txt", "a.txt", function(m) code = m.code; path = m.filePath end, 7)
    queued = http:GetMission(record.filePath) == record
  )");
  EXPECT_TRUE(state.Globals().Get<bool>("queued"));
  // Taken while the queued record still holds the script's callback, so this count includes the
  // reference that must disappear later.
  const int refs = state.ReferenceCount();
  // There is no ZFRuntime in this test to drive the modules, so the loop updates them itself after
  // each engine frame. The global "code" stays nil until the callback runs, which makes it the
  // sign of completion.
  ASSERT_TRUE(morvane::test::WaitFor([&] {
    engine::Player::Frame();
    ZFBase::UpdateAll(0.1f);
    return state.Globals().Get<std::optional<int>>("code").has_value();
  }));
  EXPECT_EQ(state.Globals().Get<int>("code"), 200);
  EXPECT_EQ(state.Globals().Get<std::string>("path"), (dir / "down/a.txt").string());
  EXPECT_EQ(morvane::test::ReadFileBytes(dir / "down/a.txt"), "payload");

  // Once the module lets the record go, its script function is released on a main-thread frame.
  state.Run("record = nil");
  // Clearing the global only makes the Lua object collectable. Without this collection it could
  // keep the record, and with it the callback, alive.
  state.CollectGarbage();
  ZFBase::ReleaseModule<HttpManager>();
  http.reset();
  // The reference is released on a main-thread frame, so checking the count before this one would
  // be too early.
  engine::Player::Frame();
  // Exactly one reference fewer: the callback's.
  EXPECT_EQ(state.ReferenceCount(), refs - 1);
}

TEST_F(ScriptBindings, ScriptsPutACharacterIntoTheCustomShadowMap) {
  LuaState state;
  OpenScriptBindings(state);
  auto* hero = engine::GameObject::Create("hero");
  state.SetGlobal("hero", hero);
  state.Run(R"(
    local unit = Lumeth.Rendering.ShadowUnitMono.Add(hero)
    found = Lumeth.Rendering.ShadowUnitMono.Get(hero) == unit
    unit.enabled = false
  )");
  EXPECT_TRUE(state.Globals().Get<bool>("found"));
  auto* unit = hero->GetComponent<Lumeth::Rendering::ShadowUnitMono>();
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(unit->enabled());
  // Disabling the component from Lua takes it out of the pass's list while it stays on the object.
  EXPECT_TRUE(Lumeth::Rendering::ShadowCasterPass::m_Units().empty());
  state.Run("Lumeth.Rendering.ShadowUnitMono.Get(hero).enabled = true");
  EXPECT_EQ(Lumeth::Rendering::ShadowCasterPass::m_Units().size(), 1u);
  // The unit is enabled and listed at this point, so the empty list after the next frame comes
  // from the destruction and not from the earlier disabling.
  engine::Object::Destroy(hero);
  engine::Player::Frame();
  EXPECT_TRUE(Lumeth::Rendering::ShadowCasterPass::m_Units().empty());
}

}  // namespace
