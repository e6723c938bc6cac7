/*
 * These tests run the whole start-up chain, from the activation of the boot object to the choice
 * between an app install and a resource check. Each test first writes BaseSetting.ini and the
 * version documents into temporary folders, then calls Boot(), because activation already reads
 * the settings. From there the frame loop drives the chain, with the loopback server answering the
 * version requests. The "dev" section waits for the login screen, while the "store" section goes
 * on by itself. Progress is read back from the step names in GameRoot::StepsRun() and from the
 * components that turn up on the boot object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "startup/boot/AppComponents.h"
#include "startup/boot/AppInstallControl.h"
#include "startup/boot/AppLoginControl.h"
#include "startup/boot/AppStartUIControl.h"
#include "startup/boot/AppVersionControl.h"
#include "startup/boot/GameRoot.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/startup/boot/BootFixture.h"

namespace {

using Steps = std::vector<std::string>;

// Adds what the base fixture leaves out: the static state of GameRoot and LuaFileLoader is not
// covered by ResetAll(), so without the extra resets the steps of one test would still be listed
// in the next.
class BootChain : public boottest::BootTest {
 protected:
  // The base goes first, since it resets the engine and sets the two data paths.
  // TheAppVersionDecision also calls this by hand, so it has to work more than once on the same
  // fixture object.
  void SetUp() override {
    BootTest::SetUp();
    GameRoot::ResetForTests();
    LuaFileLoader::ResetForTests();
    WriteScreens();
    WriteLanguage();
  }
  // Runs in the reverse order of SetUp: the boot state is cleared first, then the base aborts open
  // web requests and resets the engine.
  void TearDown() override {
    GameRoot::ResetForTests();
    LuaFileLoader::ResetForTests();
    BootTest::TearDown();
  }

  // The version document of a section, served at its "Ver" address.
  void ServeVersion(const std::string& path, const std::string& appversion) const {
    // Only the app version varies. The fixed assversion "3" is what tests later expect in
    // LocalSetting::assetsVersion. Writing the same path again replaces the document, so a test
    // can change the answer while the chain is already asking.
    served.Write(path, R"({"assversion":"3","firstpack":"0","appversion":")" + appversion + R"(","codeversion":"9"})");
  }
  // Section "dev" (non-channel) and "store" (a channel build with its review section "review").
  void WriteSections(const std::string& net, const std::string& builtinVersion, const std::string& rvServer = "review") {
    // `net` selects the active section by name, and `rvServer` is likewise a section name, not an
    // address; a name without a section, such as "gone", gives the missing-review case. "dev" and
    // "store" share cdn/ while "review" has rv/, so a switch of server is visible in
    // LocalSetting::baseurl.
    WriteSettings("net=" + net + "\nappVersion=" + builtinVersion,
                  "[dev]\nAssetsUrl=" + Url("cdn/") + "\nVer=" + Url("dev/version.json") +
                      "\n[store]\nChannel=1\nAssetsUrl=" + Url("cdn/") + "\nVer=" + Url("store/version.json") +
                      "\nRVServer=" + rvServer + "\n[review]\nChannel=1\nAssetsUrl=" + Url("rv/") +
                      "\nVer=" + Url("review/version.json") + "\n");
  }
  // The boot object as the scene makes it: inactive while its fields are set.
  GameRoot* Boot(bool closeLog = false) {
    // The steps up to SetLogin run inside SetActive(true), before any frame. Whatever they read,
    // closeLog included, must therefore be in place before that call; set later, it would come too
    // late.
    auto* go = engine::GameObject::Create("GameRoot");
    go->SetActive(false);
    auto* root = go->AddComponent<GameRoot>();
    root->closeLog = closeLog;
    go->SetActive(true);
    return root;
  }
  // Clicks through the login screen once it is there.
  void Login(GameRoot* root) {
    // Waits for the button and not just for the component, which can exist before its screen is
    // built. A failed ASSERT leaves only this helper, so the calling test carries on and fails at
    // its own next wait.
    ASSERT_TRUE(FramesUntil([&] {
      auto* login = root->GetComponent<Game::AppLoginControl>();
      return login && login->enterBtn;
    }));
    // The handler is called directly, with the section and id that the screen offers by default.
    root->GetComponent<Game::AppLoginControl>()->OnEnter();
  }
  // Looks for an exact name anywhere in the list, so it stays true once the step has run, however
  // many steps follow.
  static bool Ran(const std::string& step) {
    const auto& s = GameRoot::StepsRun();
    return std::find(s.begin(), s.end(), step) != s.end();
  }
  // Returns after the frame in which the step shows up, or false after the 15 seconds of
  // FramesUntil. Steps that come later may still be outstanding at that point.
  static bool Until(const std::string& step) {
    return FramesUntil([&] { return Ran(step); });
  }
};

// No frame runs before the first group of checks, so all of it has to be done by the activation
// itself.
TEST_F(BootChain, TheBootObjectSetsUpTheEngineAndShowsTheStartScreen) {
  WriteSections("dev", "1.0.0");
  ServeVersion("dev/version.json", "1.0.0");
  auto* root = Boot();
  EXPECT_EQ(GameRoot::Instance(), root);
  EXPECT_EQ(engine::Application::SleepTimeoutSeconds(), engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 30);
  EXPECT_TRUE(engine::Application::RunInBackground());
  EXPECT_EQ(engine::Application::BackgroundLoadingPriority(), engine::ThreadPriority::High);
  EXPECT_FALSE(engine::Application::MultiTouchEnabled());
  EXPECT_TRUE(engine::Log::IsEnabled());
  EXPECT_FALSE(engine::ui::Config::unloadBundleWithPackage());
  EXPECT_TRUE(std::dynamic_pointer_cast<Game::ImageLoader>(engine::ui::Config::NewLoader()));
  ASSERT_TRUE(LuaFileLoader::Instance().bundle);
  // The exact list also shows where the chain pauses: with "dev" selected nobody has logged in
  // yet, so no version step may appear although the document is already served.
  EXPECT_EQ(GameRoot::StepsRun(), (Steps{"LaunchGame", "SetLua", "SetLogin"}));
  EXPECT_EQ(LocalSetting::NetScetion, "dev");
  ASSERT_TRUE(root->GetComponent<AppStartUIControl>());

  // A second boot object, in a later scene, goes away and starts nothing.
  engine::Handle<engine::GameObject> second = Boot()->gameObject();
  // The second object is still there when Boot() returns; the handle is expected to read as empty
  // only after this frame.
  engine::Player::Frame();
  EXPECT_FALSE(second);
  EXPECT_EQ(GameRoot::Instance(), root);
  // The count covers both boot objects, so a 2 here would mean that the second one had started the
  // chain again.
  EXPECT_EQ(std::count(GameRoot::StepsRun().begin(), GameRoot::StepsRun().end(), "LaunchGame"), 1);
}

TEST_F(BootChain, CloseLogSwitchesTheEngineLogOff) {
  WriteSections("dev", "1.0.0");
  Boot(true);
  EXPECT_FALSE(engine::Log::IsEnabled());
  engine::Log::Error("not written");
  // The log is switched on again before the search, so the check shows that the line was dropped
  // while the log was off.
  engine::Log::SetEnabled(true);
  EXPECT_FALSE(engine::Log::Contains("not written"));
}

// The server answers in four phases: two failed requests, an empty document, text that is not
// JSON, and at last a valid document. The chain has to stay before InitControl through the first
// three.
TEST_F(BootChain, AFailedOrUnreadableVersionDocumentIsAskedForAgain) {
  WriteSections("dev", "1.0.0");
  morvane::test::ServeRule flaky;
  flaky.failFirst = 2;
  server.SetRule("/dev/version.json", flaky);
  served.Write("dev/version.json", "");  // empty first
  auto* root = Boot();
  Login(root);
  // Requests 1 and 2 fail by the rule and request 3 gets the empty document. Only request 4 proves
  // that the empty answer was itself followed by a repeat.
  ASSERT_TRUE(FramesUntil([&] { return server.RequestsFor("/dev/version.json") >= 4; }));
  EXPECT_FALSE(Ran("InitControl"));
  served.Write("dev/version.json", "not json at all");
  // Counted after the new text is in place: the next request receives it, and the one after that
  // shows that it was rejected. Waiting for just one more would not prove the rejection.
  const int before = server.RequestsFor("/dev/version.json");
  ASSERT_TRUE(FramesUntil([&] { return server.RequestsFor("/dev/version.json") >= before + 2; }));
  EXPECT_FALSE(Ran("InitControl"));
  ServeVersion("dev/version.json", "1.0.0");
  ASSERT_TRUE(Until("AppResVersionCheck"));
  EXPECT_EQ(LocalSetting::assetsVersion, "3");
  // By now the server has seen at least 4 + 2 requests, so 5 is a cautious lower bound; the exact
  // number depends on timing.
  EXPECT_GE(GameRoot::VersionRequests(), 5);
  // Every attempt, repeats included, carries a new cache-busting time.
  std::set<std::string> urls;
  // `asked` counts the log lines and `urls` the distinct ones. Equal sizes mean that no time value
  // was used twice, and the match with VersionRequests() means that no attempt went unlogged.
  int asked = 0;
  for (const auto& m : engine::Log::Messages(engine::LogType::Log)) {
    if (m.rfind("GetNetVersion url: " + Url("dev/version.json") + "?time=", 0) != 0) continue;
    urls.insert(m);
    ++asked;
  }
  EXPECT_EQ(asked, GameRoot::VersionRequests());
  EXPECT_EQ(urls.size(), static_cast<std::size_t>(asked));
  EXPECT_TRUE(root->GetComponent<AppUpdateControl>() && root->GetComponent<AppQuitControl>());
  EXPECT_TRUE(root->GetComponent<PlatformTool>());
  EXPECT_TRUE(Game::LocalLoader::buildin);
}

// Of these combinations only one leads to an app install: a non-channel build whose server version
// is higher, 1.2.0 against 1.0.0. The same numbers on a channel build lead to the resource check,
// as do equal versions and a newer built-in version.
TEST_F(BootChain, TheAppVersionDecision) {
  struct Case {
    const char* name;
    const char* net;
    const char* builtin;
    const char* server;
    Steps tail;  // the steps after InitControl
  };
  const std::vector<Case> cases = {
      {"non-channel, server newer: app update", "dev", "1.0.0", "1.2.0", {"AppVersionCheck", "AppInstall"}},
      {"non-channel, built-in newer: resources", "dev", "1.3.0", "1.2.0", {"AppVersionCheck", "AppResVersionCheck"}},
      {"channel, server newer: resources", "store", "1.0.0", "1.2.0", {"AppVersionCheck", "AppResVersionCheck"}},
      {"same version: resources", "dev", "1.2.0", "1.2.0", {"AppVersionCheck", "AppResVersionCheck"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so each needs its own fresh start. The temporary folders
    // and the server stay; WriteSections and ServeVersion overwrite what the case before left
    // there.
    boottest::ResetAll();
    GameRoot::ResetForTests();
    LuaFileLoader::ResetForTests();
    SetUp();
    WriteSections(c.net, c.builtin);
    ServeVersion(std::string(c.net) + "/version.json", c.server);
    auto* root = Boot();
    // A channel build shows no login screen, so waiting for one would run into the timeout.
    if (std::string(c.net) == "dev") Login(root);
    ASSERT_TRUE(Until(c.tail.back()));
    // Gives a component of the wrong branch two more frames to appear, which the component checks
    // below would notice.
    engine::Player::RunFrames(2);
    const auto& steps = GameRoot::StepsRun();
    auto at = std::find(steps.begin(), steps.end(), "InitControl");
    ASSERT_NE(at, steps.end());
    // Copies as many steps as the case expects, but no more than there are after InitControl. With
    // two expected and one present, one is copied and the comparison fails instead of reading past
    // the end. Steps beyond the expected number are not compared.
    Steps tail(at + 1, at + 1 + static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.tail.size(), steps.end() - at - 1)));
    EXPECT_EQ(tail, c.tail);
    EXPECT_EQ(root->GetComponent<AppInstallControl>() != nullptr, c.tail.back() == "AppInstall");
    EXPECT_EQ(root->GetComponent<AppVersionControl>() != nullptr, c.tail.back() == "AppResVersionCheck");
    EXPECT_EQ(Ran("StartScreenReady") && root->GetComponent<Game::AppLoginControl>() != nullptr,
              std::string(c.net) == "dev");
  }
}

// A channel build ahead of its server, 2.0.0 against 1.0.0, counts as being in review.
TEST_F(BootChain, AChannelBuildInReviewSwitchesToTheReviewServer) {
  WriteSections("store", "2.0.0");
  ServeVersion("store/version.json", "1.0.0");
  ServeVersion("review/version.json", "1.0.0");
  // Replaces the document from the line above. Its assversion "77" differs from the usual "3", so
  // the final value tells which server's document was used last.
  served.Write("review/version.json", R"({"assversion":"77","appversion":"1.0.0"})");
  auto* root = Boot();
  ASSERT_TRUE(Until("AppResVersionCheck"));
  EXPECT_TRUE(Ran("ReviewServer"));
  EXPECT_EQ(LocalSetting::NetScetion, "review");
  EXPECT_EQ(LocalSetting::baseurl, Url("rv/"));
  EXPECT_EQ(LocalSetting::assetsVersion, "77");  // the review server's document replaced the first
  // The review section is a channel section too, and 2.0.0 is still ahead of its 1.0.0. Exactly
  // one request shows that the switch does not start over from there.
  EXPECT_EQ(server.RequestsFor("/review/version.json"), 1);
  EXPECT_EQ(AppVersion::appState, AppState::InReview);
  EXPECT_TRUE(root->GetComponent<AppVersionControl>());
}

// The versions are those of the review case, but RVServer names a section that the settings lack.
// The chain has to log this and still reach the resource check with "store".
TEST_F(BootChain, AReviewSectionThatIsNotThereKeepsTheCurrentServer) {
  WriteSections("store", "2.0.0", "gone");
  ServeVersion("store/version.json", "1.0.0");
  Boot();
  ASSERT_TRUE(Until("AppResVersionCheck"));
  EXPECT_FALSE(Ran("ReviewServer"));
  EXPECT_EQ(LocalSetting::NetScetion, "store");
  EXPECT_TRUE(engine::Log::Contains("review server section \"gone\""));
}

// The server version 9.0.0 is far ahead of the built-in 1.0.0, yet no version step may follow
// InitControl. The five extra frames give such a step time to show up.
TEST_F(BootChain, InTheEditorTheChainStopsAfterTheControls) {
  engine::Application::State().isEditor = true;
  WriteSections("store", "1.0.0");
  ServeVersion("store/version.json", "9.0.0");
  auto* root = Boot();
  ASSERT_TRUE(Until("InitControl"));
  engine::Player::RunFrames(5);
  EXPECT_EQ(GameRoot::StepsRun().back(), "InitControl");
  EXPECT_FALSE(root->GetComponent<AppVersionControl>());
  EXPECT_FALSE(root->GetComponent<AppInstallControl>());
}

}  // namespace

namespace {

TEST_F(BootChain, TheWebFontBecomesTheUiDefaultAndReachesBothScreens) {
  WriteSections("dev", "1.0.0");
  morvane::tools::BundleWriter font("font.ab");
  font.AddFont("simhei", {"SimHei"});
  font.Write(dir.path() / "streaming/res/font.ab");
  auto* root = Boot();
  // The text field has to exist before SetWebFont, as the test is about a font that reaches
  // screens already built.
  ASSERT_TRUE(FramesUntil([&] {
    auto* login = root->GetComponent<Game::AppLoginControl>();
    return login && login->openidTxt;
  }));
  auto* start = root->GetComponent<AppStartUIControl>();
  root->SetWebFont();
  ASSERT_TRUE(FramesUntil([] { return engine::ui::Config::defaultFont() == "KaiTi"; }));
  EXPECT_TRUE(engine::Log::Contains("字体加载成功"));
  // One font asset is registered under both names, so each lookup must lead back to "simhei".
  for (const char* name : {"KaiTi", "FZShengSKSJW_Cu"}) {
    auto registered = engine::ui::FontRegistry::GetFont(name);
    ASSERT_TRUE(registered) << name;
    ASSERT_TRUE(registered->asset());
    EXPECT_EQ(registered->asset()->name(), "simhei");
  }
  EXPECT_EQ(start->versionTxt->fontName(), "KaiTi");
  EXPECT_EQ(start->tipInfoTxt->fontName(), "KaiTi");
  EXPECT_EQ(root->GetComponent<Game::AppLoginControl>()->openidTxt->fontName(), "KaiTi");
}

// The bundle itself loads, but its only font has another name. The failure message is the one sign
// that the attempt is over, so the test waits for it before checking that nothing changed.
TEST_F(BootChain, AWebFontBundleWithoutTheFontChangesNothing) {
  WriteSections("dev", "1.0.0");
  morvane::tools::BundleWriter font("font.ab");
  font.AddFont("other", {"Other"});
  font.Write(dir.path() / "streaming/res/font.ab");
  auto* root = Boot();
  root->SetWebFont();
  ASSERT_TRUE(FramesUntil([] { return engine::Log::Contains("字体加载失败"); }));
  EXPECT_FALSE(engine::ui::FontRegistry::GetFont("KaiTi"));
  EXPECT_NE(engine::ui::Config::defaultFont(), "KaiTi");
}

}  // namespace
