/*
 * Runs the package download of AppInstallControl against a local server and checks the file on
 * disk, the range requested and the install command passed to the Android plug-in. The data goes
 * into a .tmp file, which a later start resumes from its length, and takes its final name once
 * complete. The fixture sets the platform, the served package and the server's version before the
 * control is added, because the version decides both the address and the file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "startup/boot/AppInstallControl.h"
#include "startup/boot/AppStartUIControl.h"
#include "tests/startup/boot/BootFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Outcome = AppInstallControl::Outcome;

class AppInstall : public boottest::BootTest {
 protected:
  void SetUp() override {
    BootTest::SetUp();
    // On the device, so that the plug-in's "installApk" command is recorded.
    engine::Application::State().platform = engine::RuntimePlatform::Android;
    package.clear();
    // The package is 50000 bytes long and its letters repeat every 23, so data joined at the
    // offsets used below, such as 100 bytes off, would not match.
    for (int i = 0; i < 50000; ++i) package.push_back(static_cast<char>('a' + i % 23));
    served.Write("cdn/apks/app2.0.0.apk", package);
    WriteDevSettings();
    LocalSetting::Initial();
    auto version = std::make_shared<AssetsVersion>();
    version->appversion = "2.0.0";
    // Set after Initial, so that loading the settings cannot replace it.
    LocalSetting::SetAssetsVersion(version);
    savePath = LocalSetting::AssetsPath + "/app2.0.0.apk";
  }

  // Runs frames until the control has finished in whatever way. None is waited out as well as
  // Running, because the outcome is still None before the control has begun. Callers check which
  // result they got.
  AppInstallControl* Run() {
    auto* host = engine::GameObject::Create("GameRoot");
    host->AddComponent<AppStartUIControl>();
    control = host->AddComponent<AppInstallControl>();
    EXPECT_TRUE(FramesUntil([&] { return control->outcome() != Outcome::Running && control->outcome() != Outcome::None; }));
    return control;
  }
  // Counts the install commands sent and checks that each one names the final file, not the
  // temporary one.
  int InstallCommands() const {
    int n = 0;
    for (const auto& call : engine::AndroidRuntime::Calls()) {
      if (call.method == "CmdString" && !call.args.empty() && call.args[0].AsString() == "installApk") {
        EXPECT_EQ(call.args.at(1).AsString(), savePath);
        ++n;
      }
    }
    return n;
  }
  // Gives the range of the latest request, so after a restart it shows the second attempt.
  std::string LastRange() const {
    auto served = server.Served();
    return served.empty() ? std::string("(none)") : served.back().range;
  }

  std::string package;
  std::string savePath;
  AppInstallControl* control = nullptr;
};

TEST_F(AppInstall, DownloadsThePackageAndHandsItToThePlugin) {
  dir.Write("persistent/android/app2.0.0.apk", "an old finished package");
  Run();
  EXPECT_EQ(control->outcome(), Outcome::Installed);
  // A finished package from before is not resumed: the request starts at byte 0 and the old
  // content is replaced.
  EXPECT_EQ(LastRange(), "bytes=0-");
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);
  EXPECT_FALSE(fs::exists(savePath + ".tmp"));
  EXPECT_EQ(InstallCommands(), 1);
  EXPECT_FALSE(control->m_Request);
}

TEST_F(AppInstall, APartialPackageIsResumedFromItsLength) {
  dir.Write("persistent/android/app2.0.0.apk.tmp", package.substr(0, 12345));
  Run();
  EXPECT_EQ(control->outcome(), Outcome::Installed);
  // 12345 bytes are on disk, numbered 0 to 12344, so the next one needed is 12345.
  EXPECT_EQ(LastRange(), "bytes=12345-");
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);
  EXPECT_EQ(InstallCommands(), 1);
}

TEST_F(AppInstall, AServerThatIgnoresTheRangeRestartsTheFile) {
  dir.Write("persistent/android/app2.0.0.apk.tmp", package.substr(0, 777));
  morvane::test::ServeRule whole;
  // The server answers with the whole file from byte 0. Appending that to the 777 bytes present
  // would give 50777, so the control has to begin the file again.
  whole.ignoreRange = true;
  server.SetRule("/cdn/apks/app2.0.0.apk", whole);
  Run();
  EXPECT_EQ(control->outcome(), Outcome::Installed);
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);  // not 777 bytes too many
  EXPECT_EQ(InstallCommands(), 1);
}

TEST_F(AppInstall, AFinishedTemporaryFileCountsAsComplete) {
  dir.Write("persistent/android/app2.0.0.apk.tmp", package);
  Run();
  // The file already has all 50000 bytes, so the request starts at byte 50000, past the last one,
  // and the server answers 416. As the length matches the package, that counts as success.
  EXPECT_EQ(server.Served().back().status, 416);
  EXPECT_EQ(control->outcome(), Outcome::Installed);
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);
  EXPECT_EQ(InstallCommands(), 1);
}

TEST_F(AppInstall, ACutDownloadStaysForTheNextStart) {
  morvane::test::ServeRule cut;
  cut.cutAfter = 20000;
  server.SetRule("/cdn/apks/app2.0.0.apk", cut);
  Run();
  EXPECT_NE(control->outcome(), Outcome::Installed);
  EXPECT_EQ(InstallCommands(), 0);
  EXPECT_FALSE(fs::exists(savePath));
  // The temporary file may not exist if nothing was written before the cut; 0 then makes the next
  // request start at the beginning.
  const auto kept = fs::exists(savePath + ".tmp") ? fs::file_size(savePath + ".tmp") : 0;
  // Only an upper bound is checked, because how much of the 20000 bytes reached the disk before
  // the cut is not fixed.
  EXPECT_LE(kept, 20000u);

  // The next start asks for the rest.
  server.ClearRules();
  // Removes the first run's objects, so the next control starts afresh with just the file on disk.
  engine::Player::Reset();
  Run();
  EXPECT_EQ(control->outcome(), Outcome::Installed);
  EXPECT_EQ(LastRange(), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);
}

TEST_F(AppInstall, ATemporaryFileTheServerCannotContinueStartsOver) {
  struct Case {
    const char* what;
    std::string tmp;
    int64_t rangeShift;
  };
  // In the first case 60000 bytes exceed the package's 50000, so the 416 does not mean complete.
  // In the second the answer begins 100 bytes away from the place asked for and cannot be
  // appended.
  const Case cases[] = {
      {"longer than the package (416)", std::string(60000, 'x'), 0},
      {"continued from another place (206)", package.substr(0, 12345), 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Player::Reset();
    // Both cases share one test, so the recorded commands and the finished package of the first
    // must go before the second is checked.
    engine::AndroidRuntime::ClearCalls();
    fs::remove(savePath);
    dir.Write("persistent/android/app2.0.0.apk.tmp", c.tmp);
    morvane::test::ServeRule rule;
    rule.rangeShift = c.rangeShift;
    server.SetRule("/cdn/apks/app2.0.0.apk", rule);
    Run();
    EXPECT_EQ(control->outcome(), Outcome::Installed);
    // The last request starts at 0, which shows that the temporary file was given up and not
    // continued.
    EXPECT_EQ(LastRange(), "bytes=0-");
    EXPECT_EQ(morvane::test::ReadFileBytes(savePath), package);
    EXPECT_FALSE(fs::exists(savePath + ".tmp"));
    EXPECT_EQ(InstallCommands(), 1);
  }
}

TEST_F(AppInstall, AnErrorAnswerLeavesThePartialFileAlone) {
  dir.Write("persistent/android/app2.0.0.apk.tmp", package.substr(0, 100));
  morvane::test::ServeRule broken;
  broken.status = 503;
  server.SetRule("/cdn/apks/app2.0.0.apk", broken);
  Run();
  EXPECT_EQ(control->outcome(), Outcome::Failed);
  EXPECT_TRUE(engine::Log::Contains("下载失败: "));
  // The error answer's body must not be added to the partial file, which remains usable for a
  // later resume.
  EXPECT_EQ(morvane::test::ReadFileBytes(savePath + ".tmp"), package.substr(0, 100));
  EXPECT_EQ(InstallCommands(), 0);
}

TEST_F(AppInstall, AServerVersionThatLeavesTheFolderIsRefused) {
  // The version becomes part of the file name, so one with separators and parent steps could place
  // the file outside the assets folder.
  for (const char* bad : {"/../../x", "1/../../../etc", "..\\evil"}) {
    auto version = std::make_shared<AssetsVersion>();
    version->appversion = bad;
    LocalSetting::SetAssetsVersion(version);
    engine::Player::Reset();
    auto* host = engine::GameObject::Create("GameRoot");
    control = host->AddComponent<AppInstallControl>();
    engine::Player::RunFrames(2);
    EXPECT_EQ(control->outcome(), Outcome::Refused) << bad;
  }
  // The refusal comes before the network is used, so the server sees no request for any of the
  // three versions.
  EXPECT_EQ(server.Requests(), 0);
}

TEST_F(AppInstall, TheStartScreenShowsTheDownload) {
  morvane::test::ServeRule slow;
  // Holding the answer after 1000 bytes keeps the download unfinished while the tip text is
  // checked.
  slow.holdAfter = 1000;
  server.SetRule("/cdn/apks/app2.0.0.apk", slow);
  auto* host = engine::GameObject::Create("GameRoot");
  auto* start = host->AddComponent<AppStartUIControl>();
  WriteScreens();
  control = host->AddComponent<AppInstallControl>();
  ASSERT_TRUE(FramesUntil([&] { return start->tipTxt && start->tipTxt->text() == "download apk"; }));
  // Without this the rest of the package would stay held back and the wait below could not see the
  // install.
  server.ReleaseHeld();
  ASSERT_TRUE(FramesUntil([&] { return control->outcome() == Outcome::Installed; }));
}

}  // namespace
