/*
 * Runs TSHttp::DownloadFile against a loopback server, with an HttpDownloader record carrying both
 * the order and its outcome. A test fills in URL, target and flags, and the call blocks until the
 * transfer has ended; State is then 2 either way, while code is 200 for success and 3 for failure.
 * The body collects in a ".tmp" file beside the target and replaces it only when complete, and
 * resumable records continue from that file. Client options, FileEx and the log are static, so the
 * fixture puts them back after each test.
 */
#include "framework/net/TSHttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "engine/core/Log.h"
#include "framework/io/FileEx.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"
#include "tests/support/WaitFor.h"

using namespace morvane::Framework::Http;
using morvane::test::LoopbackServer;
using morvane::test::ServeRule;
using morvane::test::TempDir;
using morvane::test::TestBytes;
namespace fs = std::filesystem;

namespace {

class TSHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    TSHttp::SetClientOptions({std::chrono::milliseconds(3000), {}});
    // 204800 bytes, more than the cut and hold points used below (1000, 65536 and 70000), so each
    // of those stops a transfer midway.
    content = TestBytes(200 * 1024, 3);
    served.Write("res/a/file.bin", content);
  }
  void TearDown() override {
    TSHttp::SetClientOptions({});
    // One test points FileEx at a temporary folder that is gone afterwards, so that root must not
    // outlive the test.
    morvane::VirtualSystem::FileEx::Reset();
    engine::Log::Reset();
  }

  std::shared_ptr<HttpDownloader> Record(const std::string& url, const std::string& target) {
    auto d = std::make_shared<HttpDownloader>();
    d->SetUrl(url);
    d->filePath = target;
    return d;
  }

  std::string Local(const std::string& rel) const { return (local.path() / rel).string(); }

  TempDir served;
  TempDir local;
  // Needs served.path() when it is constructed, so it has to follow served.
  LoopbackServer server{served.path()};
  std::string content;
};

TEST_F(TSHttpTest, DownloadsIntoTheTargetAndReusesTheConnection) {
  TSHttp http(server.BaseUrl(), "/res/");
  for (int i = 0; i < 3; ++i) {
    auto d = Record("a/file.bin", Local("out/" + std::to_string(i) + ".bin"));
    http.DownloadFile(*d);
    EXPECT_EQ(d->State.load(), 2);
    ASSERT_EQ(d->code.load(), 200) << http.LastError();
    EXPECT_EQ(local.Read("out/" + std::to_string(i) + ".bin"), content);
    EXPECT_FALSE(fs::exists(Local("out/" + std::to_string(i) + ".bin.tmp")));
  }
  // The counter covers the latest download alone: after three files of 204800 bytes it reads
  // 204800, not 614400.
  EXPECT_EQ(http.DownloadBytes(), static_cast<int64_t>(content.size()));
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Served().back().path, "/res/a/file.bin");

  // Dispose drops the connection but leaves the object usable: the next download simply opens a
  // second one.
  http.Dispose();
  auto again = Record("a/file.bin", Local("again.bin"));
  http.DownloadFile(*again);
  EXPECT_EQ(again->code.load(), 200);
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(TSHttpTest, WithoutABasePathTheUrlIsTheRequestTarget) {
  TSHttp http(server.BaseUrl(), "");
  // With an empty base path nothing is put in front, so the record has to bring the leading slash
  // itself.
  auto d = Record("/res/a/file.bin", Local("f.bin"));
  http.DownloadFile(*d);
  EXPECT_EQ(d->code.load(), 200);
  EXPECT_EQ(server.Served().back().path, "/res/a/file.bin");
}

// The name becomes part of the generated test name, so it must be unique and hold only letters,
// digits or underscores.
struct FailureCase {
  const char* name;
  ServeRule rule;
};

class TSHttpFailure : public TSHttpTest, public ::testing::WithParamInterface<FailureCase> {};

// Error statuses and cut bodies end alike: the target stays as it was and the reason goes to
// LastError. The HTTP status is not passed on in code, so a 404 also gives 3.
TEST_P(TSHttpFailure, LeavesAnExistingTargetUntouched) {
  server.SetRule("/res/a/file.bin", GetParam().rule);
  local.Write("keep.bin", "old content");
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("keep.bin"));
  http.DownloadFile(*d);
  EXPECT_EQ(d->State.load(), 2);
  EXPECT_EQ(d->code.load(), 3);
  EXPECT_EQ(local.Read("keep.bin"), "old content");
  EXPECT_FALSE(http.LastError().empty());
  // A failed answer is the manager's to report; only exceptions reach the error log here.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

// Lets a rule be built inside the Values list: the callable sets the fields that matter and the
// rest keep their defaults.
ServeRule Make(auto&& set) {
  ServeRule r;
  set(r);
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TSHttpFailure,
    ::testing::Values(FailureCase{"status500", Make([](ServeRule& r) { r.status = 500; })},
                      FailureCase{"notFound", Make([](ServeRule& r) { r.status = 404; })},
                      FailureCase{"cutShort", Make([](ServeRule& r) { r.cutAfter = 1000; })},
                      FailureCase{"chunkedCutShort", Make([](ServeRule& r) {
                                    // A chunked body has no Content-Length to compare with; its
                                    // end is marked by a final chunk. This case therefore needs
                                    // the cut to be noticed by the missing end, not by a byte
                                    // count.
                                    r.chunked = true;
                                    r.cutAfter = 70000;
                                  })}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(TSHttpTest, ReplacesAnExistingTargetOnSuccess) {
  local.Write("old.bin", "previous version");
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("old.bin"));
  http.DownloadFile(*d);
  EXPECT_EQ(d->code.load(), 200);
  EXPECT_EQ(local.Read("old.bin"), content);
}

TEST_F(TSHttpTest, RefusedConnectionFailsWithOneErrorEntry) {
  int port;
  {
    // Starts a server just to obtain a port, then destroys it at the end of the block so that
    // nothing listens there.
    TempDir other;
    LoopbackServer gone(other.path());
    port = gone.Port();
  }
  TSHttp http("http://127.0.0.1:" + std::to_string(port), "");
  auto d = Record("x.bin", Local("x.bin"));
  http.DownloadFile(*d);
  EXPECT_EQ(d->State.load(), 2);
  EXPECT_EQ(d->code.load(), 3);
  // Unlike the bad answers above, a connection that cannot be made is logged as an error, and
  // exactly once.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_FALSE(fs::exists(Local("x.bin")));
}

TEST_F(TSHttpTest, ResumeAppendsOnlyTheAskedRange) {
  // A true prefix of the file. With 5000 bytes present the request asks for "bytes=5000-", and the
  // counter shows only the 199800 that were still to come.
  local.Write("r.bin.tmp", content.substr(0, 5000));
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("r.bin"));
  d->BreakpointResume = true;
  http.DownloadFile(*d);
  ASSERT_EQ(d->code.load(), 200) << http.LastError();
  EXPECT_EQ(server.Served().back().range, "bytes=5000-");
  EXPECT_EQ(local.Read("r.bin"), content);
  EXPECT_EQ(http.DownloadBytes(), static_cast<int64_t>(content.size() - 5000));
}

TEST_F(TSHttpTest, ResumeStartsOverWhenTheServerSendsTheWholeFile) {
  ServeRule ignore;
  // The server answers with the whole file although a range was asked for. Appending that to the
  // existing prefix would corrupt the result, so the temporary file has to be started afresh.
  ignore.ignoreRange = true;
  server.SetRule("/res/a/file.bin", ignore);
  local.Write("r.bin.tmp", "a stale prefix that must not stay in front");
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("r.bin"));
  d->BreakpointResume = true;
  http.DownloadFile(*d);
  ASSERT_EQ(d->code.load(), 200) << http.LastError();
  EXPECT_EQ(local.Read("r.bin"), content);
}

// The first call leaves 70000 bytes in the temporary file and no target. The second call takes the
// same record, still marked as failed, and must continue from there.
TEST_F(TSHttpTest, ACutResumableTransferKeepsItsPrefixForTheNextAttempt) {
  ServeRule cut;
  cut.cutAfter = 70000;
  server.SetRule("/res/a/file.bin", cut);
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("r.bin"));
  d->BreakpointResume = true;
  http.DownloadFile(*d);
  EXPECT_EQ(d->code.load(), 3);
  EXPECT_FALSE(fs::exists(Local("r.bin")));
  server.ClearRules();
  http.DownloadFile(*d);
  ASSERT_EQ(d->code.load(), 200) << http.LastError();
  // The offset equals what the cut answer delivered, so no received byte was lost or fetched
  // twice.
  EXPECT_EQ(server.Served().back().range, "bytes=70000-");
  EXPECT_EQ(local.Read("r.bin"), content);
}

TEST_F(TSHttpTest, TrimmedRangeWritesOnlyThatRange) {
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("t.bin"));
  d->xxhash = true;
  // The end of the range is worked out from Length, so it has to be set before the request goes
  // out.
  d->Length = static_cast<int32_t>(content.size());
  http.DownloadFile(*d);
  ASSERT_EQ(d->code.load(), 200) << http.LastError();
  // With xxhash set, 22 bytes at the front and 21 at the back are left out. For 204800 bytes the
  // last index asked for is 204778; HTTP ranges include both ends, so 204778 - 22 + 1 = 204757
  // bytes are written.
  const auto last = content.size() - 22;
  EXPECT_EQ(server.Served().back().range, "bytes=22-" + std::to_string(last));
  EXPECT_EQ(local.Read("t.bin"), content.substr(22, last - 22 + 1));
}

TEST_F(TSHttpTest, VirtualPathsGoThroughTheFileFacadeAndStayInsideItsRoot) {
  using morvane::VirtualSystem::FileEx;
  FileEx::RootFolder = local.str();
  local.Write("bundles/x.ab", "old");
  // Asked both before and after the download, so the facade's answer has to stay right across the
  // replacement.
  ASSERT_TRUE(FileEx::Exists("bundles/x.ab"));
  TSHttp http(server.BaseUrl(), "/res/");
  auto inside = Record("a/file.bin", "bundles/x.ab");
  inside->VirtualFilePath = true;
  http.DownloadFile(*inside);
  ASSERT_EQ(inside->code.load(), 200) << http.LastError();
  EXPECT_EQ(local.Read("bundles/x.ab"), content);
  EXPECT_FALSE(fs::exists(Local("bundles/x.ab.tmp")));
  EXPECT_TRUE(FileEx::Exists("bundles/x.ab"));

  // This path climbs out of RootFolder. It must fail before anything is sent, which is why the
  // request count below stays at the 1 from the first download.
  auto outside = Record("a/file.bin", "../escape.ab");
  outside->VirtualFilePath = true;
  http.DownloadFile(*outside);
  EXPECT_EQ(outside->code.load(), 3);
  EXPECT_EQ(outside->State.load(), 2);
  EXPECT_FALSE(fs::exists(local.path().parent_path() / "escape.ab"));
  EXPECT_EQ(server.Requests(), 1) << "a refused path is never asked for";
}

TEST_F(TSHttpTest, DisposeEndsARunningTransferQuietly) {
  ServeRule hold;
  hold.holdAfter = 64 * 1024;
  server.SetRule("/res/a/file.bin", hold);
  TSHttp http(server.BaseUrl(), "/res/");
  auto d = Record("a/file.bin", Local("d.bin"));
  // DownloadFile blocks, so it runs on a second thread while this one disposes the client. The
  // lambda refers to http and d, which are declared earlier and so outlive the future, whose
  // destructor waits for the thread.
  auto done = std::async(std::launch::async, [&] { http.DownloadFile(*d); });
  ASSERT_TRUE(morvane::test::WaitFor([&] { return server.HeldNow() == 1; }));
  // Bytes the server has sent may not have been read yet. Waiting for the client's own count makes
  // sure it is in the middle of the body.
  ASSERT_TRUE(morvane::test::WaitFor([&] { return http.DownloadBytes() == 64 * 1024; }));
  http.Dispose();
  // The server is still holding the answer at this point, so no further data can end the transfer;
  // Dispose has to do it.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(d->code.load(), 3);
  EXPECT_EQ(d->State.load(), 2);
  EXPECT_FALSE(fs::exists(Local("d.bin")));
  // Disposal gives the record the failure code but writes nothing to the error log, unlike a
  // refused connection.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
  server.ReleaseHeld();
}

}  // namespace
