// The player program from start to finish: it boots the demo through the whole start-up chain in
// a process of its own, against a content server on loopback, and its summary and files are read
// back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tools/player/DemoContent.h"

namespace {

namespace fs = std::filesystem;
using morvane::tools::DemoContent;
using morvane::test::ServeRule;

// Outcome of one player process. The status stays -1 when the process could not be started or did
// not exit normally, so it never passes for an exit code.
struct PlayerRun {
  int status = -1;
  std::string out;
  bool Has(const std::string& text) const { return out.find(text) != std::string::npos; }
  // The rest of the summary line that starts with `label`.
  std::string Line(const std::string& label) const {
    // Labels are indented by two spaces, which keeps a label inside other text from matching. For
    // "  steps:   A > B" the result is "A > B". A missing label gives an empty string, and so does
    // a label with nothing after it, because the skip over spaces stops at the newline.
    auto at = out.find("  " + label);
    if (at == std::string::npos) return {};
    at = out.find_first_not_of(' ', at + 2 + label.size());
    return out.substr(at, out.find('\n', at) - at);
  }
  // The number before " files" on the "downloaded:" line.
  long FilesStored() const {
    const std::string line = Line("downloaded:");
    // stol stops at the first character after the digits, so "12 files" gives 12. A missing line
    // gives -1, which a test expecting 0 downloads can tell apart from a real zero.
    return line.empty() ? -1 : std::stol(line);
  }
  std::string Steps() const { return Line("steps:"); }
  long Lines() const { return static_cast<long>(std::count(out.begin(), out.end(), '\n')); }
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test its own content folder, run folder and server. The player is a separate process,
// so a test can judge it only by its output, its exit code, the files it leaves and the requests
// the server saw. The run folder lasts for the whole test, so a second start finds what the first
// one stored.
class PlayerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { DemoContent::Write(content()); }

  fs::path content() const { return dir.path() / "content"; }
  fs::path run() const { return dir.path() / "run"; }
  // A bundle of the demo that the download module fetches (not a list the start-up repeats),
  // by its server path.
  std::string SceneBundle() const {
    // Directory order is unspecified, so this takes whichever matching bundle comes first. It
    // returns an empty path if there is none, which the caller must rule out.
    for (const auto& e : fs::directory_iterator(content() / "server/assetsbundle/scene"))
      if (e.path().filename().string().rfind("a_", 0) == 0) return "/assetsbundle/scene/" + e.path().filename().string();
    return {};
  }

  // Starts the player on this test's folders. The paths are quoted for the shell but `args` is
  // not, so it may hold several options. Error output is merged into the same text, since checks
  // and failure messages use both.
  PlayerRun Player(const std::string& args) const {
    const std::string cmd = std::string(MORVANE_PLAYER_PATH) + " --content '" + content().string() + "' --run '" +
                            run().string() + "' --timeout 90 " + args + " 2>&1";
    PlayerRun r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the player and returns a raw wait status, which has to be decoded before it
    // can be compared with an exit code.
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
  }
  // The player expects the base address with a closing slash.
  std::string Served() const { return "--server " + server.BaseUrl() + "/"; }
  // Passes only the given arguments, for tests that need another timeout or leave out the folders
  // that Player adds.
  PlayerRun Run(const std::string& args) const {
    const std::string cmd = std::string(MORVANE_PLAYER_PATH) + " " + args + " 2>&1";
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
  int Requests(const std::string& path) const { return server.RequestsFor(path); }

  // Declared before the server, whose initializer uses its path; destruction runs in reverse, so
  // the server is gone before the folder is removed. The server is constructed before SetUp writes
  // the content it serves.
  morvane::test::TempDir dir;
  morvane::test::LoopbackServer server{dir.path() / "content" / "server"};
};

TEST_F(PlayerEndToEnd, ADeveloperBuildBootsToMainAndASecondRunDownloadsNothing) {
  const PlayerRun first = Player("--openid tester");
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(first.Has("result:      Main ran")) << first.out;
  // The demo's big world, loaded by Main.lua, is drawn by the main camera: its instanced rocks.
  {
    const std::string drawn = first.Line("drawn:");
    const auto at = drawn.find("Main Camera ");
    ASSERT_NE(at, std::string::npos) << first.out;
    int draws = 0, instances = 0;
    // Reads from where the camera's name starts, as other cameras may come before it on the line.
    // The result is 2 only if both numbers were read.
    ASSERT_EQ(std::sscanf(drawn.c_str() + at, "Main Camera %d draws, %d instances", &draws, &instances), 2) << drawn;
    EXPECT_GT(draws, 0) << first.out;
    EXPECT_GT(instances, 0) << first.out;
  }
  EXPECT_TRUE(first.Has("Main: loading the big world demoworld")) << first.out;
  // Matched as one unbroken chain, so an extra step between these would fail the test too.
  EXPECT_NE(first.Steps().find("ShowLogin > LoginComplete > InitControl > AppVersionCheck > AppResVersionCheck"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.Steps().find("AddLuaClient"), std::string::npos);
  EXPECT_TRUE(first.Has(DemoContent::MainRanLine)) << first.out;
  EXPECT_TRUE(first.Has("Main: template item 1")) << first.out;
  EXPECT_TRUE(first.Has("errors:      0")) << first.out;
  EXPECT_GT(first.FilesStored(), 0) << first.out;
  // The main camera's last frame: the framework's passes, the feature hub's (main-light shadows,
  // since the demo has no shadow volume) and the UI compositing pass, in event order.
  EXPECT_EQ(first.Line("passes:"),
            "50 MainLightShadowCasterPass > 250 PrezPass > 250 BakePlanePass > 250 ShadowOnlyPass > "
            "250 AlphaClipPreZPass > 300 AfterOpaquesPass > 301 AlphaTestPass > 450 TransPass > "
            "450 TransparentBackPass > 450 TransparentFrontPass > 600 UIBlitPass > 1000 FinalPostProcessPass")
      << first.out;
  // The login's answers are kept for the next start.
  std::ifstream settings(run() / "persistent" / "androidsetting.ini");
  const std::string stored((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("historyOpenId=tester"), std::string::npos) << stored;

  // Uses the same run folder but gives no open id, so the stored login and files have to carry
  // this start.
  const PlayerRun second = Player("");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(second.Has("result:      Main ran")) << second.out;
  // Exactly 0, not just a small number; a missing "downloaded:" line would give -1 and fail as
  // well.
  EXPECT_EQ(second.FilesStored(), 0) << second.out;
}

TEST_F(PlayerEndToEnd, AChannelBuildSkipsTheLoginScreen) {
  const PlayerRun r = Player("--channel " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      Main ran")) << r.out;
  EXPECT_EQ(r.Steps().find("ShowLogin"), std::string::npos) << r.out;
  EXPECT_EQ(r.Steps().find("ReviewServer"), std::string::npos) << r.out;
  // The server's own count backs up the step list: the review address was not even asked.
  EXPECT_EQ(Requests("/review/version.json"), 0);
}

TEST_F(PlayerEndToEnd, AChannelBuildNewerThanTheServerSwitchesToTheReviewServer) {
  // 9.0.0 is meant to be above the version the demo server publishes, which sends the player to
  // the review server.
  const PlayerRun r = Player("--channel --app-version 9.0.0 " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      Main ran")) << r.out;
  EXPECT_NE(r.Steps().find("AppVersionCheck > ReviewServer > AppResVersionCheck"), std::string::npos) << r.out;
  EXPECT_EQ(Requests("/review/version.json"), 1);
  // One request goes to the normal version document and one to the review server's.
  EXPECT_TRUE(r.Has("version:     2 request(s)")) << r.out;
}

TEST_F(PlayerEndToEnd, ANewerServerAppIsDownloadedWithAResumedRangeAndHandedToTheInstaller) {
  // The server publishes app 2.0.0; an earlier start left part of its package behind.
  const fs::path versionFile = content() / "server/assetsbundle/version.json";
  nlohmann::json version;
  std::ifstream(versionFile) >> version;
  // Only this field changes; the rest of the demo's document is written back as it was read.
  version["appversion"] = "2.0.0";
  std::ofstream(versionFile) << version.dump();
  std::string package;
  // The pattern repeats every 251 bytes, so a download joined at the wrong place is noticed. Byte
  // 123456 is 250 while byte 0 is 0, so a file restarted from the beginning and appended to the
  // partial one would differ at the join.
  for (int i = 0; i < 300000; ++i) package.push_back(static_cast<char>(i * 7 % 251));
  fs::create_directories(content() / "server/apks");
  std::ofstream(content() / "server/apks/app2.0.0.apk", std::ios::binary) << package;
  const fs::path saved = run() / "persistent/android/app2.0.0.apk";
  fs::create_directories(saved.parent_path());
  // The first 123456 of 300000 bytes are already there under the temporary name, so the resumed
  // request should fetch the remaining 176544.
  std::ofstream(saved.string() + ".tmp", std::ios::binary) << package.substr(0, 123456);

  const PlayerRun r = Player("--android " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      app update downloaded and handed to the installer")) << r.out;
  EXPECT_NE(r.Steps().find("AppVersionCheck > AppInstall"), std::string::npos) << r.out;
  // Handing over the new app ends the chain, so the resource check must not run.
  EXPECT_EQ(r.Steps().find("AppResVersionCheck"), std::string::npos) << r.out;
  EXPECT_TRUE(r.Has("device:      installApk " + saved.string())) << r.out;
  bool resumed = false;
  for (const auto& s : server.Served())
    if (s.path == "/apks/app2.0.0.apk") resumed = s.range == "bytes=123456-" && s.status == 206;
  EXPECT_TRUE(resumed);
  std::ifstream in(saved, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the joined file with the original, which covers the old part, the new part and the
  // seam.
  EXPECT_EQ(got, package);
  EXPECT_FALSE(fs::exists(saved.string() + ".tmp"));
}

TEST_F(PlayerEndToEnd, RequestsALaterAttemptRecoveredAndSlowDownloadsAreListedWithoutFailingTheRun) {
  // A faulty server: the version document fails twice, one bundle takes over 2 s, and every
  // other request fails by a seeded chance.
  ServeRule flaky;
  // Two failures followed by a success make up the "3 attempts" expected in the summary below.
  flaky.failFirst = 2;
  server.SetRule("/assetsbundle/version.json", flaky);
  ServeRule slow;
  slow.delay = std::chrono::milliseconds(2100);
  const std::string slowBundle = SceneBundle();
  // An empty path would set the rule for all other requests, so a missing bundle has to stop the
  // test here.
  ASSERT_FALSE(slowBundle.empty());
  server.SetRule(slowBundle, slow);
  ServeRule faulty;
  faulty.failChance = 0.2;
  // A fixed seed makes the sequence of chance failures repeatable.
  server.SetSeed(20261227);
  server.SetRule("", faulty);

  const PlayerRun r = Player("--quiet " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      Main ran")) << r.out;
  EXPECT_TRUE(r.Has("retried:     version document (3 attempts; last failure HTTP 500)")) << r.out;
  EXPECT_NE(r.Line("slow:").find(slowBundle), std::string::npos) << r.out;
  EXPECT_TRUE(r.Has("errors:      0")) << r.out;
  // Every request must have succeeded in the end, since one that never did would be listed under
  // this label.
  EXPECT_FALSE(r.Has("unrecovered:")) << r.out;
  // The log keeps the lines the verdict does not count.
  const std::string log = ReadText(run() / "player.log");
  EXPECT_NE(log.find("error: WebClient下载成功"), std::string::npos);
  EXPECT_TRUE(r.Has("log:         " + (run() / "player.log").string())) << r.out;
}

TEST_F(PlayerEndToEnd, AVersionDocumentThatNeverArrivesTimesOutNamingItsLastError) {
  std::string dead;
  {
    morvane::test::LoopbackServer gone(dir.path());
    // The address is kept after the server is destroyed at the end of the block, leaving a port
    // where nothing answers.
    dead = gone.BaseUrl() + "/";
  }
  struct Case {
    std::string server;
    int status;  // the version document's answer; 0: nothing listens
    std::string lastError;
  };
  const Case cases[] = {{dead, 0, ""}, {server.BaseUrl() + "/", 500, "HTTP 500"}, {server.BaseUrl() + "/", 404, "HTTP 404"}};
  for (const auto& c : cases) {
    ServeRule answer;
    // For the first case this rule has no effect, because the player is pointed at the dead
    // address instead.
    answer.status = c.status;
    server.SetRule("/assetsbundle/version.json", answer);
    // Uses Run because Player would fix the timeout at 90 seconds; here the timeout is the
    // expected outcome, so 3 keeps the cases short.
    const PlayerRun r = Run("--content '" + content().string() + "' --run '" + run().string() + "' --timeout 3 --server " +
                            c.server);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.Has("result:      timed out")) << r.out;
    const std::string unrecovered = r.Line("unrecovered:");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(unrecovered.rfind("version document after ", 0), 0u) << r.out;
    const auto last = unrecovered.find(", last error: ");
    ASSERT_NE(last, std::string::npos) << r.out;
    // 14 is the length of ", last error: ", so only the error text remains.
    const std::string error = unrecovered.substr(last + 14);
    // The wording of a connection failure is not fixed, so it only has to be present and must not
    // pose as an HTTP status.
    if (c.lastError.empty())
      EXPECT_TRUE(!error.empty() && error.rfind("HTTP", 0) != 0) << r.out;
    else
      EXPECT_EQ(error, c.lastError) << r.out;
    // Repeated attempts over the three seconds must not flood the output with a line each.
    EXPECT_LT(r.Lines(), 20) << r.out;
  }
}

TEST_F(PlayerEndToEnd, TheLoginSectionTestTakesItsAssetsFromItsOwnAddress) {
  const PlayerRun r = Player("--quiet --login-section test " + Served());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.Line("downloaded:").find(" from " + server.BaseUrl() + "/test/assetsbundle/"), std::string::npos) << r.out;
  int ownRequests = 0;
  // Counts requests by path prefix, so the server confirms what the summary line claims.
  for (const auto& s : server.Served()) ownRequests += s.path.rfind("/test/assetsbundle/", 0) == 0 ? 1 : 0;
  EXPECT_GT(ownRequests, 0);
}

TEST_F(PlayerEndToEnd, AnOlderAppPackageGetsTheDemosAppHandedToTheInstaller) {
  // 0.9.0 has to be below the demo's published app version, the opposite case to the 9.0.0 run.
  const PlayerRun r = Player("--quiet --android --app-version 0.9.0");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.Has("result:      app update downloaded and handed to the installer")) << r.out;
  EXPECT_TRUE(r.Has("device:      installApk ")) << r.out;
}

TEST_F(PlayerEndToEnd, ArgumentsAreCheckedBeforeAnythingRunsAndTheHelpMatchesTheReadme) {
  const PlayerRun unknown = Run("--run '" + run().string() + "' --section nowhere");
  EXPECT_EQ(unknown.status, 2) << unknown.out;
  EXPECT_TRUE(unknown.Has("no server section \"nowhere\" in the settings; they have local, test, store, review"))
      << unknown.out;
  // The run folder was never created, which shows that the arguments were refused before any work
  // began.
  EXPECT_FALSE(fs::exists(run()));

  const PlayerRun help = Run("--help");
  EXPECT_EQ(help.status, 0);
  const std::string readme = ReadText(MORVANE_README_PATH);
  // A set, since the help may mention an option more than once.
  std::set<std::string> options;
  // Every "--name" the help text mentions.
  for (auto at = help.out.find("--"); at != std::string::npos; at = help.out.find("--", at + 2)) {
    auto end = at + 2;
    // Stops at the first character that is neither a lower-case letter nor a dash, so "--timeout
    // 90" gives "--timeout". The cast is needed because islower is undefined for negative char
    // values.
    while (end < help.out.size() && (std::islower(static_cast<unsigned char>(help.out[end])) || help.out[end] == '-'))
      ++end;
    // A bare "--" with no name after it is not an option.
    if (end > at + 2) options.insert(help.out.substr(at, end - at));
  }
  // Without a minimum, a help text that listed nothing would let the loop below pass without
  // checking anything.
  EXPECT_GE(options.size(), 14u) << help.out;
  // Only the opening backtick belongs to the search, so an option shown together with its value in
  // the README still matches.
  for (const auto& o : options) EXPECT_NE(readme.find("`" + o), std::string::npos) << o << " is not in the README";
  for (const char* text : {"default 120", "player.log", "2  bad arguments"})
    EXPECT_TRUE(help.Has(text)) << text << "\n" << help.out;
}

}  // namespace
