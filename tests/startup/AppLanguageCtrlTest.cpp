/*
 * Runs SwitchLan against a loopback server and temporary client folders, and checks where the
 * string table comes from, when the callback fires and what ends up in the UI package. A usable
 * local copy or a language with nothing to fetch calls back inside SwitchLan, while a download
 * calls back only after frames have been stepped. Tests that don't call UseLanguage run with "en".
 */
#include "startup/AppLanguageCtrl.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Package.h"
#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepFrames.h"
#include "tests/support/TempDir.h"

using namespace morvane::test;

namespace {

const char* kStrings =
    R"(<?xml version="1.0" encoding="utf-8"?><resources><string name="start/main/title">Welcome</string></resources>)";

class AppLanguageCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateState();
    engine::ui::Package::Reset();
    UseClientFolders(client.path(), server.BaseUrl() + "/assetsbundle/");
    // The list ties the key lang_en to the name lang_en_5, which is why the tests serve and write
    // txt/lang_en_5.txt. There is no entry for "de", and the unlisted-language case relies on
    // that.
    served.Write("assetsbundle/assets1.txt", "[txt]\nlang_en=lang_en_5,10\nlang_fr=lang_fr_2,10\n");
    AssetsVersionControl::LoadNetVersion(served.str() + "/assetsbundle/assets1.txt");
    ctrl = engine::GameObject::Create("boot")->AddComponent<AppLanguageCtrl>();
  }
  void TearDown() override {
    engine::ui::Package::Reset();
    ResetUpdateState();
  }

  void UseLanguage(const std::string& lan) {
    LocalSetting::SetString(LocalSetting::NetScetion, "Lan", lan);
  }

  // The server is built from served.path(), so served has to be declared before it; destruction in
  // reverse order also stops the server before its folder goes.
  TempDir served;
  TempDir client;
  LoopbackServer server{served.path()};
  AppLanguageCtrl* ctrl = nullptr;
};

TEST_F(AppLanguageCtrlTest, TheLanguageFileIsFetchedUntilItArrivesAndBecomesTheStringTableAndBranch) {
  served.Write("assetsbundle/txt/lang_en_5.txt", kStrings);
  ServeRule rule;
  // Two failed answers and then a good one make the three requests counted below.
  rule.failFirst = 2;
  server.SetRule("/assetsbundle/txt/lang_en_5.txt", rule);
  int calls = 0;
  ctrl->SwitchLan([&] { ++calls; });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(StepFramesUntil([&] { return calls > 0; }));
  // Further frames after the first callback would show a second one.
  engine::Player::RunFrames(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.RequestsFor("/assetsbundle/txt/lang_en_5.txt"), 3);
  EXPECT_EQ(engine::ui::Package::strings().Get("start/main/title"), std::optional<std::string>("Welcome"));
  EXPECT_EQ(engine::ui::Package::branch(), "en");
}

TEST_F(AppLanguageCtrlTest, TheBasisStepsCopyIsUsedWithoutARequest) {
  WriteWholeFile(std::filesystem::path(LocalSetting::AssetsPath) / "txt/lang_en_5.txt", kStrings);
  int calls = 0;
  ctrl->SwitchLan([&] { ++calls; });
  // No frame has been stepped yet, so the callback came from within SwitchLan.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(engine::ui::Package::branch(), "en");
}

TEST_F(AppLanguageCtrlTest, ADamagedLocalCopyFallsBackToTheDownload) {
  // The XML is cut off inside a tag, so the file exists but can't be parsed, and its presence
  // alone must not stop the download.
  WriteWholeFile(std::filesystem::path(LocalSetting::AssetsPath) / "txt/lang_en_5.txt", "<resources><string");
  served.Write("assetsbundle/txt/lang_en_5.txt", kStrings);
  int calls = 0;
  ctrl->SwitchLan([&] { ++calls; });
  ASSERT_TRUE(StepFramesUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.RequestsFor("/assetsbundle/txt/lang_en_5.txt"), 1);
  EXPECT_EQ(engine::ui::Package::strings().Get("start/main/title"), std::optional<std::string>("Welcome"));
  EXPECT_EQ(engine::ui::Package::branch(), "en");
}

TEST_F(AppLanguageCtrlTest, NoLanguageCallsBackAtOnceWithoutARequest) {
  UseLanguage("");
  int calls = 0;
  ctrl->SwitchLan([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.Requests(), 0);
}

TEST_F(AppLanguageCtrlTest, AnUnreadableTableOrAnUnlistedLanguageKeepsTheBuiltInTexts) {
  UseLanguage("fr");
  // This table is broken on the server too, so there is no further source: the callback still has
  // to come, with the strings and the branch left empty.
  served.Write("assetsbundle/txt/lang_fr_2.txt", "<resources><string name=\"a\">broken");
  int calls = 0;
  ctrl->SwitchLan([&] { ++calls; });
  ASSERT_TRUE(StepFramesUntil([&] { return calls > 0; }));
  EXPECT_TRUE(engine::ui::Package::strings().empty());
  EXPECT_EQ(engine::ui::Package::branch(), "");
  EXPECT_TRUE(engine::Log::Contains("not a string table"));

  UseLanguage("de");
  ctrl->SwitchLan([&] { ++calls; });
  // The count reaches 2 without a frame being stepped, and the single request is still the one
  // made for "fr".
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(server.Requests(), 1);
}

}  // namespace
