/*
 * These tests cover the start screen: where its UI package comes from, progress, popup, links,
 * images and film, and its behaviour once loading is complete. Show() writes the settings and adds
 * the screen, and the next frame builds it and fires InitComplete. After LoadComplete() the
 * screen's parts are gone, yet callers may still use the object, so late calls have to be
 * harmless. One test fetches the package from the loopback server, and the last one drives the
 * screen from Lua.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/media/VideoPlayer.h"
#include "startup/boot/AppStartUIControl.h"
#include "tests/startup/boot/BootFixture.h"
#include "tools/content/MediaWriter.h"

namespace {

using engine::ui::UIRoot;

// `built` counts the InitComplete calls, so a test can tell a screen that was never built (0) from
// one that was built once (1).
class StartScreen : public boottest::BootTest {
 protected:
  // The settings loaded, then the screen added to a boot object; its start runs next frame.
  AppStartUIControl* Show(const std::string& devExtra = "") {
    // The files have to be written before LocalSetting::Initial() reads them. Tests that need the
    // UI package write it separately, which lets one of them leave it out.
    WriteDevSettings(devExtra);
    WriteLanguage();
    LocalSetting::Initial();
    host = engine::GameObject::Create("GameRoot");
    screen = host->AddComponent<AppStartUIControl>();
    // Still in time, because the screen builds itself only in the next frame.
    screen->InitComplete = [this] { ++built; };
    return screen;
  }

  engine::GameObject* host = nullptr;
  AppStartUIControl* screen = nullptr;
  int built = 0;
};

TEST_F(StartScreen, BuildsFromThePackageBundleOfTheApp) {
  WriteScreens();
  Show();
  EXPECT_EQ(built, 0);  // nothing before the screen's start
  engine::Player::Frame();
  ASSERT_EQ(built, 1);
  ASSERT_TRUE(screen->goObj);
  EXPECT_TRUE(screen->goObj->onStage());
  EXPECT_EQ(screen->goObj->width(), UIRoot::Instance()->width());
  ASSERT_TRUE(screen->pro && screen->tipTxt && screen->tipInfoTxt && screen->versionTxt && screen->bgImg);
  EXPECT_EQ(screen->pro->value(), 0);
  EXPECT_EQ(screen->tipTxt->text(), "checking");  // the language's "checkTip"
  // No resource version is known at this point, so the part after "res: " stays blank.
  EXPECT_EQ(screen->versionTxt->text(), "app:1.0.0\nres: ");
  EXPECT_EQ(screen->tipInfoTxt->linkColor(), engine::Color(1, 1, 0.9411765f, 1));
  ASSERT_TRUE(screen->popup && screen->yes && screen->no && screen->content);
  EXPECT_FALSE(screen->popup->visible());

  // The root grows: the screen follows it.
  engine::ui::Stage::SetScreenSize(1600, 900);
  EXPECT_EQ(screen->goObj->width(), UIRoot::Instance()->width());
}

// Not even a screen that failed to build may crash its callers: the calls at the end pass if they
// simply return.
TEST_F(StartScreen, WithoutItsPackageTheScreenNeverReportsBuilt) {
  Show();
  engine::Player::RunFrames(3);
  EXPECT_EQ(built, 0);
  EXPECT_FALSE(screen->goObj);
  // Operations on a screen that does not exist do nothing.
  screen->UpdateProgress("x", 0.5f, 0.1f);
  screen->ShowPopup("x", [] {}, [] {});
  screen->Adaptive();
}

TEST_F(StartScreen, ADownloadedPackageWinsAndReplacesTheLoadedOne) {
  // A package of the same name already loaded (as the bundle manager names basis bundles).
  ScreensBundle("basis/appstart.ab").Write(dir.path() / "old.ab");
  engine::Handle<engine::AssetBundle> old = engine::AssetBundle::LoadFromFile((dir.path() / "old.ab").string());
  ASSERT_TRUE(old);
  // The downloaded copy lies under persistent/android without the .ab ending, unlike the copy in
  // the app package.
  const std::string local = (dir.path() / "persistent/android/ui/appstart").string();
  // Has just a version text, so a missing progress bar proves that this package was used and not
  // the full one from the app.
  const std::string review = R"json({ "name": "appstart", "components": [
      { "name": "appstart", "children": [ { "name": "versionTxt", "type": "text" } ] } ] })json";
  ScreensBundle("ui/appstart", review).Write(local);
  WriteScreens();  // the app package's copy, not used
  Show();
  engine::Player::Frame();
  // Either outcome is accepted: the old bundle object is gone, or it still exists but is marked as
  // unloaded.
  EXPECT_TRUE(!old || old->isUnloaded());
  ASSERT_EQ(built, 1);
  EXPECT_TRUE(screen->versionTxt);
  EXPECT_FALSE(screen->pro);  // the downloaded package has no progress bar
}

TEST_F(StartScreen, TheServerSectionNamesTheComponent) {
  WriteScreens();
  // The extra line lands in the active "dev" section, where StartUI replaces the default component
  // name.
  Show("StartUI=review");
  engine::Player::Frame();
  ASSERT_EQ(built, 1);
  EXPECT_EQ(screen->uiCompName, "review");
  EXPECT_EQ(screen->goObj->resourceName(), "review");
}

TEST_F(StartScreen, ProgressJumpsBackAndAnimatesForward) {
  WriteScreens();
  Show();
  engine::Player::Frame();
  ASSERT_TRUE(screen->pro);
  // Progress is passed as a fraction and shown on a bar with a maximum of 100, so 0.8 becomes 80.
  // The last argument is the duration in seconds.
  screen->UpdateProgress("step one", 0.8f, 0.5f);
  EXPECT_EQ(screen->tipTxt->text(), "step one");
  EXPECT_LT(screen->pro->value(), 80);  // on its way
  // At 0.1 s a frame, the 0.5 s animation needs about 5 frames; 8 leave a margin.
  engine::Player::RunFrames(8);
  EXPECT_NEAR(screen->pro->value(), 80, 1e-4);
  screen->UpdateProgress("step two", 0.3f, 0.5f);
  // No frame has run since the call, so a step back from 80 to 30 must skip the animation despite
  // its duration of 0.5 s.
  EXPECT_NEAR(screen->pro->value(), 30, 1e-4);  // at once
}

TEST_F(StartScreen, APopupShownTwiceKeepsItsFirstTextAndCallbacks) {
  WriteScreens();
  Show();
  engine::Player::Frame();
  std::vector<std::string> calls;
  screen->ShowPopup("first", [&] { calls.push_back("yes1"); }, [&] { calls.push_back("no1"); });
  // The popup is still open, so this call must change neither the text nor the callbacks.
  screen->ShowPopup("second", [&] { calls.push_back("yes2"); }, [&] { calls.push_back("no2"); });
  EXPECT_TRUE(screen->popup->visible());
  EXPECT_EQ(screen->content->text(), "first");
  EXPECT_TRUE(screen->yes->Click());
  EXPECT_FALSE(screen->popup->visible());
  // Once a button has closed the popup, new callbacks are accepted: "third" answers with no3, and
  // nothing of "second" is ever called.
  screen->ShowPopup("third", [&] { calls.push_back("yes3"); }, [&] { calls.push_back("no3"); });
  EXPECT_TRUE(screen->no->Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"yes1", "no3"}));
}

TEST_F(StartScreen, LinksOpenOnlyWebAddresses) {
  WriteScreens();
  Show();
  engine::Player::Frame();
  struct Case {
    std::string href;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"https://help.example/page", true},   {"HTTP://help.example", true},
      {"javascript:alert(1)", false},        {"file:///etc/passwd", false},
      {"intent://scan/#Intent;end", false},  {"http://", false},
      {"https://a.example/x y", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, or an address opened earlier would be counted again.
    engine::Application::State().openedUrls.clear();
    screen->tipInfoTxt->setText("<a href=\"" + c.href + "\">link</a>");
    // The click itself has to succeed for refused links too; otherwise an empty list would only
    // show that no link was hit.
    ASSERT_TRUE(screen->tipInfoTxt->ClickLink(c.href)) << c.href;
    EXPECT_EQ(engine::Application::State().openedUrls.size(), c.opened ? 1u : 0u) << c.href;
  }
}

TEST_F(StartScreen, TheFilmStaysSwitchableAfterTheScreenIsGone) {
  WriteScreens();
  Show();
  auto* video = engine::GameObject::Create("Vedio")->AddComponent<engine::VideoPlayer>();
  engine::Player::Frame();
  screen->LoadComplete();
  // Scripts can switch the film after the screen's own parts have been released, so this must not
  // depend on them.
  screen->SetVedioVisible(false);
  EXPECT_FALSE(video->enabled());
  screen->SetVedioVisible(true);
  EXPECT_TRUE(video->enabled());
}

TEST_F(StartScreen, AfterLoadCompleteEveryScreenOperationDoesNothing) {
  WriteScreens();
  Show();
  engine::Player::Frame();
  // The screen lets go of both objects in LoadComplete(), so these references are needed to look
  // at them afterwards.
  auto shown = screen->goObj;
  auto bar = screen->pro;
  screen->LoadComplete();
  EXPECT_TRUE(shown->isDisposed());
  EXPECT_FALSE(shown->onStage());
  EXPECT_FALSE(engine::ui::Package::GetByName("appstart"));
  EXPECT_FALSE(screen->goObj);
  screen->UpdateProgress("late", 1.0f, 0.1f);
  screen->ShowProgress();
  screen->InitVersion();
  screen->InitBg("late");
  screen->SetLogo("logo");
  screen->ShowPopup("late", [] {}, [] {});
  screen->Adaptive();
  // Leaves time for an animation or an image request started by one of the late calls to show up
  // in the two checks below.
  engine::Player::RunFrames(3);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(server.RequestsFor("/cdn/res/late.jpg"), 0);
  // The first call may have logged the same text, so only a clean log proves that the second call
  // did.
  engine::Log::Clear();
  screen->LoadComplete();  // a second call only logs
  EXPECT_TRUE(engine::Log::Contains("AppStartUIControl 加载完毕!"));
}

TEST_F(StartScreen, FromTheServerTheBundleIsAskedForUntilItArrives) {
  // With file access off, the package has to come from the server.
  MacroDefinition::AllowAccessFile = false;
  // The uiVersion of 7 becomes part of the bundle's name, hence appstart_7.ab below.
  WriteSettings("net=dev\nappVersion=1.0.0\nuiVersion=7", "[dev]\nAssetsUrl=" + Url("cdn/") + "\n");
  ScreensBundle().Write(served.path() / "cdn/res/ui/appstart_7.ab");
  // 4 by 4 pixels with 4 bytes each. The width of 4 identifies this image later on.
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  const auto png = morvane::tools::Png(4, 4, pixels);
  served.Write("cdn/res/loading.jpg", std::string(png.begin(), png.end()));
  morvane::test::ServeRule flaky;
  flaky.failFirst = 2;
  server.SetRule("/cdn/res/ui/appstart_7.ab", flaky);
  LocalSetting::Initial();
  auto* go = engine::GameObject::Create("GameRoot");
  auto* s = go->AddComponent<AppStartUIControl>();
  int done = 0;
  s->InitComplete = [&] { ++done; };
  ASSERT_TRUE(FramesUntil([&] { return done == 1; }));
  // Two failures by the rule plus the one that succeeds make 3.
  EXPECT_EQ(server.RequestsFor("/cdn/res/ui/appstart_7.ab"), 3);  // the same path each time
  EXPECT_EQ(s->serverAttempts(), 3);
  EXPECT_TRUE(s->startBundle);
  // The background comes from the server too.
  ASSERT_TRUE(FramesUntil([&] { return s->bgImg && s->bgImg->texture() != nullptr; }));
  EXPECT_EQ(s->bgImg->texture()->width(), 4);
  // A handle does not keep the bundle alive, so it can show after LoadComplete() whether the
  // bundle was released.
  engine::Handle<engine::AssetBundle> bundle = s->startBundle.get();
  s->LoadComplete();
  EXPECT_TRUE(!bundle || bundle->isUnloaded());
  EXPECT_FALSE(s->startBundle);
}

TEST_F(StartScreen, AFailedLogoShowsTheServerImageOfThatNameAsBackground) {
  WriteScreens();
  // 2 by 2 pixels with 4 bytes each make the 16 bytes.
  const auto png = morvane::tools::Png(2, 2, std::vector<uint8_t>(16, 255));
  served.Write("cdn/res/brand.jpg", std::string(png.begin(), png.end()));
  // Only "mark" is in the app package and only "brand" is on the server, so each name can succeed
  // in just one place.
  dir.Write("streaming/res/mark.png", std::string(png.begin(), png.end()));
  Show();
  engine::Player::Frame();
  auto logo = std::static_pointer_cast<engine::ui::UIComponent>(screen->goObj)->GetChild<engine::ui::Loader>("logo");
  ASSERT_TRUE(logo);
  screen->SetLogo("mark");
  ASSERT_TRUE(FramesUntil([&] { return logo->texture() != nullptr; }));
  // The logo fails to load from the app package, and the name is then tried as a background,
  // cdn/res/brand.jpg on the server.
  screen->SetLogo("brand");  // not in the app package
  ASSERT_TRUE(FramesUntil([&] { return screen->bgImg->texture() != nullptr; }));
  EXPECT_EQ(server.RequestsFor("/cdn/res/brand.jpg"), 1);
  // An empty name clears the logo, which still has an image from before.
  screen->SetLogo("");
  EXPECT_FALSE(logo->texture());
}

TEST_F(StartScreen, VideoTipsAndAdaptiveSwitches) {
  WriteScreens();
  Show();
  auto* video = engine::GameObject::Create("Vedio")->AddComponent<engine::VideoPlayer>();
  engine::Player::Frame();
  screen->SetVedioVisible(false);
  EXPECT_FALSE(video->enabled());
  screen->SetVedioVisible(true);
  EXPECT_TRUE(video->enabled());
  screen->SetVisibleAppStartTips(false);
  EXPECT_FALSE(screen->tipInfoTxt->visible());
  screen->HideProgress();
  EXPECT_FALSE(screen->progressBar->visible());
  // HideProgress() takes the version text along with the bar.
  EXPECT_FALSE(screen->versionTxt->visible());
  screen->ShowProgress();
  EXPECT_TRUE(screen->progressBar->visible());

  auto root = UIRoot::Instance();
  screen->Adaptive();
  EXPECT_EQ(screen->goObj->y(), 0);  // root at 0: nothing moves
  // With a scale factor of 2 and the root at 40, the screen is expected at -10: a quarter of the
  // offset, with the opposite sign.
  root->SetContentScaleFactor(2);
  root->setY(40);
  screen->Adaptive();
  EXPECT_FLOAT_EQ(screen->goObj->y(), -10);
}

}  // namespace

#include "startup/Startup_lua.h"

namespace {

// Runs the screen through its Lua binding, including a Lua function as the popup's callback and
// nil for the one not needed.
TEST_F(StartScreen, ScriptsDriveTheScreen) {
  WriteScreens();
  Show();
  engine::Player::Frame();
  engine::lua::LuaState lua;
  OpenAppStartUIControl(lua);
  lua.SetGlobal("screen", screen);
  ASSERT_TRUE(lua.DoString(R"(
    answered = nil
    screen:UpdateProgress("from the scripts", 0.5, 0)
    screen:ShowPopup("sure?", function() answered = "yes" end, nil)
  )"));
  EXPECT_EQ(screen->tipTxt->text(), "from the scripts");
  // Even with a duration of 0 the value is read only after a frame; 0.5 then shows as 50.
  engine::Player::Frame();
  EXPECT_NEAR(screen->pro->value(), 50, 1e-4);
  EXPECT_EQ(screen->content->text(), "sure?");
  ASSERT_TRUE(screen->yes->Click());
  // Uses the same Lua state, so the global set by the callback is visible here. A failed assert,
  // or an error from the late UpdateProgress, would make DoString return false.
  ASSERT_TRUE(lua.DoString(R"(
    assert(answered == "yes")
    assert(screen.uiPackageName == "appstart")
    screen:LoadComplete()
    screen:UpdateProgress("late", 1, 0)
  )"));
  EXPECT_TRUE(screen->loadCompleted());
}

}  // namespace
