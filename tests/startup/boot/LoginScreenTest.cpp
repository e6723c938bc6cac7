/*
 * These tests cover the login screen on its own: what it offers at first, what pressing enter
 * stores, and what a later start shows again. Open() loads the settings and puts the start screen
 * and then the login screen on one object, with a frame after each so that it gets built.
 * Restart() clears the memory but keeps the files, which lets a test check the stored choice.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "startup/boot/AppLoginControl.h"
#include "startup/boot/AppStartUIControl.h"
#include "tests/startup/boot/BootFixture.h"
#include "tests/support/TempDir.h"

namespace {

class LoginScreen : public boottest::BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    // Fixes the random part of the id, so a first start gives exactly "rnd42". The hook is static
    // and ResetAll() does not touch it, so it survives Restart() and TearDown has to clear it.
    Game::AppLoginControl::RandomNumber = [] { return 42; };
    WriteScreens();
    WriteSettings("net=test\nappVersion=1.0.0",
                  "[dev]\nVer=http://dev.example/v.json\n[test]\nVer=http://test.example/v.json\n[qa]\nVer=http://qa.example/v.json\n");
  }
  void TearDown() override {
    Game::AppLoginControl::RandomNumber = nullptr;
    BootTest::TearDown();
  }

  // Settings loaded, the start screen built, then the login screen added as the boot chain does.
  Game::AppLoginControl* Open() {
    // The settings come first because the section list and the preselected entry are taken from
    // them.
    LocalSetting::Initial();
    auto* host = engine::GameObject::Create("GameRoot");
    start = host->AddComponent<AppStartUIControl>();
    engine::Player::Frame();
    login = host->AddComponent<Game::AppLoginControl>();
    // Set before the frame that builds the screen, so it is in place for any click.
    login->callback = [this] { ++entered; };
    engine::Player::Frame();
    return login;
  }
  // A new start of the app: everything in memory is gone, the files stay.
  void Restart() {
    // `start` and `login` still point to objects from before the reset; call Open() before using
    // them again.
    boottest::ResetAll();
    auto& app = engine::Application::State();
    app.persistentDataPath = (dir.path() / "persistent").string();
    app.streamingAssetsPath = (dir.path() / "streaming").string();
    entered = 0;
  }

  AppStartUIControl* start = nullptr;
  Game::AppLoginControl* login = nullptr;
  int entered = 0;
};

TEST_F(LoginScreen, FirstStartOffersTheDefaultSectionAndARandomId) {
  Open();
  ASSERT_TRUE(login->appLogin && login->serverCb && login->openidTxt && login->enterBtn && login->offlineBtn);
  EXPECT_TRUE(login->appLogin->onStage());
  EXPECT_EQ(login->serverCb->items(), (std::vector<std::string>{"dev", "test", "qa"}));
  EXPECT_EQ(login->serverCb->value(), "test");  // [Option] net
  EXPECT_EQ(login->openidTxt->text(), "rnd42");
  EXPECT_FALSE(login->offlineBtn->visible());
  EXPECT_FALSE(start->progressBar->visible());  // the start screen hides its progress meanwhile
}

TEST_F(LoginScreen, EnterStoresTheChoiceAndSwitchesTheServer) {
  Open();
  // Index 2 is "qa" in the list dev, test, qa, and differs from the default "test".
  ASSERT_TRUE(login->serverCb->SelectItem(2));
  ASSERT_TRUE(login->openidTxt->Input("tester"));
  // Entering empties login->appLogin, so a separate reference is kept to check that the old screen
  // was disposed.
  auto screen = login->appLogin;
  ASSERT_TRUE(login->enterBtn->Click());
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(LocalSetting::NetScetion, "qa");
  EXPECT_EQ(LocalSetting::versionUrl, "http://qa.example/v.json");
  EXPECT_TRUE(screen->isDisposed());
  EXPECT_FALSE(login->appLogin);
  EXPECT_TRUE(start->progressBar->visible());
  const std::string file = morvane::test::ReadFileBytes(LocalSetting::UserSettingsPath());
  EXPECT_NE(file.find("historyOpenId=tester"), std::string::npos) << file;
  EXPECT_NE(file.find("lastSelectServer=qa"), std::string::npos) << file;

  // The next start shows what was stored.
  Restart();
  WriteScreens();
  Open();
  EXPECT_EQ(login->openidTxt->text(), "tester");
  EXPECT_EQ(login->serverCb->value(), "qa");
}

// "old" is not among the sections, so the selection falls back to the `net` option, while the
// stored id is still used.
TEST_F(LoginScreen, AStoredSectionThatIsGoneLeavesTheDefault) {
  dir.Write("persistent/androidsetting.ini", "[game]\nlastSelectServer=old\nhistoryOpenId=me\n");
  Open();
  EXPECT_EQ(login->serverCb->value(), "test");
  EXPECT_EQ(login->openidTxt->text(), "me");
}

TEST_F(LoginScreen, AnEmptyIdOrSectionKeepsTheScreen) {
  struct Case {
    bool clearSection;
    const char* error;
  };
  // The id is empty in both cases. The second also clears the section and then expects the message
  // about the section.
  for (const Case& c : {Case{false, "请输入OpenId!"}, Case{true, "请选择服务器!"}}) {
    Restart();
    WriteScreens();
    Open();
    login->openidTxt->setText("");
    if (c.clearSection) login->serverCb->setSelectedIndex(-1);
    ASSERT_TRUE(login->enterBtn->Click());
    EXPECT_EQ(entered, 0);
    EXPECT_TRUE(engine::Log::Contains(c.error)) << c.error;
    EXPECT_TRUE(login->appLogin && login->appLogin->onStage());
    // A refused entry must not switch the server either.
    EXPECT_EQ(LocalSetting::NetScetion, "test");
  }
}

}  // namespace
