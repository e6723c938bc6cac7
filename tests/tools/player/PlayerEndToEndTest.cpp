// The player program from start to finish: it boots the demo through the whole start-up chain in
// a process of its own, against a content server on loopback, and its summary and files are read
// back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tools/player/DemoContent.h"

namespace {

namespace fs = std::filesystem;
using morvane::tools::DemoContent;

struct PlayerRun {
  int status = -1;
  std::string out;
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
  // The rest of the summary line that starts with `label`.
  std::string Line(const std::string& label) const {
    auto at = out.find("  " + label);
    if (at == std::string::npos) return {};
    at = out.find_first_not_of(' ', at + 2 + label.size());
    return out.substr(at, out.find('\n', at) - at);
  }
  // The number before " files" on the "downloaded:" line.
  long FilesStored() const {
    const std::string line = Line("downloaded:");
    return line.empty() ? -1 : std::stol(line);
  }
  std::string Steps() const { return Line("steps:"); }
};

class PlayerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { DemoContent::Write(content()); }

  fs::path content() const { return dir.path() / "content"; }
  fs::path run() const { return dir.path() / "run"; }

  PlayerRun Player(const std::string& args) const {
    const std::string cmd = std::string(MORVANE_PLAYER_PATH) + " --content '" + content().string() + "' --run '" +
                            run().string() + "' --timeout 90 " + args + " 2>&1";
    PlayerRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }
  std::string Served() const { return "--server " + server.BaseUrl() + "/"; }
  int Requests(const std::string& path) const { return server.RequestsFor(path); }

  morvane::test::TempDir dir;
  morvane::test::LoopbackServer server{dir.path() / "content" / "server"};
};

TEST_F(PlayerEndToEnd, ADeveloperBuildBootsToMainAndASecondRunDownloadsNothing) {
  const PlayerRun first = Player("--openid tester");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(first.Has("result:      Main ran")) << first.out;
  EXPECT_NE(first.Steps().find("ShowLogin > LoginComplete > InitControl > AppVersionCheck > AppResVersionCheck"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.Steps().find("AddLuaClient"), std::string::npos);
  EXPECT_TRUE(first.Has(DemoContent::MainRanLine)) << first.out;
  EXPECT_TRUE(first.Has("Main: template item 1")) << first.out;
  EXPECT_TRUE(first.Has("errors:      0")) << first.out;
  EXPECT_GT(first.FilesStored(), 0) << first.out;
  // The login's answers are kept for the next start.
  std::ifstream settings(run() / "persistent" / "androidsetting.ini");
  const std::string stored((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("historyOpenId=tester"), std::string::npos) << stored;

  const PlayerRun second = Player("");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(second.Has("result:      Main ran")) << second.out;
  EXPECT_EQ(second.FilesStored(), 0) << second.out;
}

TEST_F(PlayerEndToEnd, AChannelBuildSkipsTheLoginScreen) {
  const PlayerRun r = Player("--channel " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      Main ran")) << r.out;
  EXPECT_EQ(r.Steps().find("ShowLogin"), std::string::npos) << r.out;
  EXPECT_EQ(r.Steps().find("ReviewServer"), std::string::npos) << r.out;
  EXPECT_EQ(Requests("/review/version.json"), 0);
}

TEST_F(PlayerEndToEnd, AChannelBuildNewerThanTheServerSwitchesToTheReviewServer) {
  const PlayerRun r = Player("--channel --app-version 9.0.0 " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      Main ran")) << r.out;
  EXPECT_NE(r.Steps().find("AppVersionCheck > ReviewServer > AppResVersionCheck"), std::string::npos) << r.out;
  EXPECT_EQ(Requests("/review/version.json"), 1);
  EXPECT_TRUE(r.Has("version:     2 request(s)")) << r.out;
}

TEST_F(PlayerEndToEnd, ANewerServerAppIsDownloadedWithAResumedRangeAndHandedToTheInstaller) {
  // The server publishes app 2.0.0; an earlier start left part of its package behind.
  const fs::path versionFile = content() / "server/assetsbundle/version.json";
  nlohmann::json version;
  std::ifstream(versionFile) >> version;
  version["appversion"] = "2.0.0";
  std::ofstream(versionFile) << version.dump();
  std::string package;
  for (int i = 0; i < 300000; ++i) package.push_back(static_cast<char>(i * 7 % 251));
  fs::create_directories(content() / "server/apks");
  std::ofstream(content() / "server/apks/app2.0.0.apk", std::ios::binary) << package;
  const fs::path saved = run() / "persistent/android/app2.0.0.apk";
  fs::create_directories(saved.parent_path());
  std::ofstream(saved.string() + ".tmp", std::ios::binary) << package.substr(0, 123456);

  const PlayerRun r = Player("--android " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      app update downloaded and handed to the installer")) << r.out;
  EXPECT_NE(r.Steps().find("AppVersionCheck > AppInstall"), std::string::npos) << r.out;
  EXPECT_EQ(r.Steps().find("AppResVersionCheck"), std::string::npos) << r.out;
  EXPECT_TRUE(r.Has("device:      installApk " + saved.string())) << r.out;
  bool resumed = false;
  for (const auto& s : server.Served())
    if (s.path == "/apks/app2.0.0.apk") resumed = s.range == "bytes=123456-" && s.status == 206;
  EXPECT_TRUE(resumed);
  std::ifstream in(saved, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, package);
  EXPECT_FALSE(fs::exists(saved.string() + ".tmp"));
}

}  // namespace
