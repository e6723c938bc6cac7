/*
 * Drives RepeatRequest against a loopback server and steps engine frames by hand until a request
 * settles. A test puts files in the served folder, shapes the answers with a ServeRule where
 * needed, sends a request, and then compares callbacks, attempt counts and files on disk with what
 * the server saw. A failure only leads to another attempt, so success is the end that tests step
 * towards. The repeat count and the report are static state shared by all requests, which is why
 * the fixture resets them before a test starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "framework/net/RepeatRequest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StepFrames.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"
#include "tests/support/WaitFor.h"

using morvane::Framework::Http::RepeatRequest;
using morvane::test::LoopbackServer;
using morvane::test::ServeRule;
using morvane::test::TempDir;
using morvane::test::TestBytes;
namespace fs = std::filesystem;

namespace {

// An empty target keeps the body in memory. The name is left alone here, so a test that wants its
// own sets it afterwards.
RepeatRequest::Options To(std::string url, std::string target = {}, int timeout = 0) {
  RepeatRequest::Options options;
  options.url = std::move(url);
  options.target = std::move(target);
  options.timeout = timeout;
  return options;
}

class RepeatRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    RepeatRequest::ResetForTests();
  }
  void TearDown() override { engine::Player::Reset(); }

  // Hands back what the frame stepper returns, so callers assert on it: a request that keeps
  // failing never meets the condition.
  bool Step(const std::shared_ptr<RepeatRequest>& r) {
    return morvane::test::StepFramesUntil([&] { return r->succeeded(); });
  }

  TempDir served;
  TempDir local;
  // Built from served.path(), so it must stay declared after served. Members are destroyed in
  // reverse order, which also ends the server before its folder goes.
  LoopbackServer server{served.path()};
};

// One request goes through four attempts: two refused, one cut after 1000 of 200000 bytes, one
// whole. The failure callback swaps the server's rule, so it has to run before the next attempt is
// sent.
TEST_F(RepeatRequestTest, FailuresAndCutBodiesAreRepeatedUntilTheWholeFileReplacesTheTarget) {
  const auto body = TestBytes(200000, 3);
  served.Write("a/list.txt", body);
  ServeRule rule;
  rule.failFirst = 2;
  server.SetRule("/a/list.txt", rule);
  // The old copy stays readable until the new one is complete.
  local.Write("rec/list.txt", "old");
  int failures = 0;
  int successes = 0;
  auto r = RepeatRequest::Send(
      To(server.BaseUrl() + "/a/list.txt", (local / "rec/list.txt").string()),
      [&](engine::WebRequest&) { ++successes; },
      [&](engine::WebRequest&) {
        ++failures;
        // Holds on the third failure too, when part of the new body had already arrived: partial
        // data must not reach the target.
        EXPECT_EQ(local.Read("rec/list.txt"), "old");
        if (failures == 2) {
          ServeRule cut;
          cut.cutAfter = 1000;
          // No refusals under this rule, so the third attempt gets as far as a body and fails by
          // its length instead.
          cut.failFirst = 0;
          server.SetRule("/a/list.txt", cut);
        }
        if (failures == 3) server.ClearRules();
      });
  ASSERT_TRUE(Step(r));
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(failures, 3);
  // Attempts count the first send and repeats do not, so 4 attempts go with 3 repeats.
  EXPECT_EQ(r->attempts(), 4);
  EXPECT_EQ(RepeatRequest::Repeats(), 3);
  EXPECT_EQ(local.Read("rec/list.txt"), body);
  EXPECT_FALSE(fs::exists(local / "rec/list.txt.tmp"));
  EXPECT_EQ(server.RequestsFor("/a/list.txt"), 4);
}

TEST_F(RepeatRequestTest, MissingFoldersAreMadeAndTextStaysInMemoryWithoutATarget) {
  served.Write("t.txt", "hello");
  // Neither x nor x/y exists yet, so both levels have to be created before the body can be stored.
  auto toFile = RepeatRequest::Send(To(server.BaseUrl() + "/t.txt", (local / "x/y/t.txt").string()), {});
  std::string text;
  auto inMemory = RepeatRequest::Send(To(server.BaseUrl() + "/t.txt", {}, 5),
                                      [&](engine::WebRequest& w) { text = w.text(); });
  ASSERT_TRUE(Step(toFile));
  ASSERT_TRUE(Step(inMemory));
  EXPECT_EQ(local.Read("x/y/t.txt"), "hello");
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(RepeatRequest::Repeats(), 0);
}

TEST_F(RepeatRequestTest, DisposeStopsTheRepeatsAndLeavesNoTemporaryFile) {
  served.Write("slow.bin", TestBytes(100000, 5));
  ServeRule rule;
  // Stalls the answer after 500 of 100000 bytes, so Dispose is certain to hit a transfer that is
  // under way.
  rule.holdAfter = 500;
  server.SetRule("/slow.bin", rule);
  int calls = 0;
  auto r = RepeatRequest::Send(
      To(server.BaseUrl() + "/slow.bin", (local / "slow.bin").string()),
      [&](engine::WebRequest&) { ++calls; }, [&](engine::WebRequest&) { ++calls; });
  ASSERT_TRUE(morvane::test::WaitFor([&] { return server.HeldNow() == 1; }));
  r->Dispose();
  // Released only after Dispose, or the rest of the body could complete the request first. The
  // five frames then give a late callback or a repeat the chance to show itself.
  server.ReleaseHeld();
  engine::Player::RunFrames(5);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(local / "slow.bin"));
  EXPECT_FALSE(fs::exists(local / "slow.bin.tmp"));
}

TEST_F(RepeatRequestTest, TheReportNamesEachRequestWithItsAttemptsAndLastError) {
  served.Write("ok.txt", "fine");
  served.Write("flaky.txt", "late");
  ServeRule flaky;
  flaky.failFirst = 2;
  flaky.failStatus = 503;
  server.SetRule("/flaky.txt", flaky);
  RepeatRequest::Options named = To(server.BaseUrl() + "/flaky.txt?t=5");
  named.name = "version document";
  // Without a name the report falls back to the path of the URL: "/ok.txt?t=1#x" becomes
  // "/ok.txt", with query and fragment dropped.
  auto a = RepeatRequest::Send(To(server.BaseUrl() + "/ok.txt?t=1#x"), {});
  auto b = RepeatRequest::Send(named, {});
  ASSERT_TRUE(Step(a));
  ASSERT_TRUE(Step(b));
  const auto report = RepeatRequest::Report();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_EQ(report[0].name, "/ok.txt");
  EXPECT_EQ(report[0].attempts, 1);
  EXPECT_TRUE(report[0].succeeded);
  EXPECT_EQ(report[0].lastError, "");
  EXPECT_EQ(report[1].name, "version document");
  EXPECT_EQ(report[1].attempts, 3);
  EXPECT_TRUE(report[1].succeeded);
  // Two 503 answers and one success make 3 attempts, and the last error stays in the report even
  // though the request succeeded.
  EXPECT_EQ(report[1].lastError, "HTTP 503");

  // A server that is gone: the transport error is what the report keeps.
  const std::string gone = server.BaseUrl() + "/never.txt";
  server.Stop();
  // Drops the two finished entries, so the next request is the only one and sits at index 0.
  RepeatRequest::ResetForTests();
  auto c = RepeatRequest::Send(To(gone), {});
  // This request cannot succeed, so the wait is for a second attempt: by then the first has failed
  // and left its error.
  ASSERT_TRUE(morvane::test::StepFramesUntil([&] { return c->attempts() >= 2; }));
  const auto after = RepeatRequest::Report();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].name, "/never.txt");
  EXPECT_FALSE(after[0].succeeded);
  EXPECT_FALSE(after[0].lastError.empty());
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // text does not begin like a status error.
  EXPECT_EQ(after[0].lastError.rfind("HTTP", 0), std::string::npos) << after[0].lastError;
}

TEST_F(RepeatRequestTest, RepeatsArePacedAndEachKindOfFailureIsLoggedOnce) {
  // Every frame lasts a quarter of a second, so pauses are counted in frames, not waited for.
  engine::Time::SetFixedFrameStep(0.25);
  ServeRule broken;
  broken.status = 500;
  server.SetRule("/v.txt", broken);
  served.Write("v.txt", "1.0");
  engine::Log::Clear();
  std::vector<float> failedAt;
  RepeatRequest::Options options = To(server.BaseUrl() + "/v.txt");
  options.name = "version document";
  auto r = RepeatRequest::Send(
      options, {}, [&](engine::WebRequest&) { failedAt.push_back(engine::Time::unscaledTime()); });
  ASSERT_TRUE(morvane::test::StepFramesUntil([&] { return failedAt.size() >= 8; }));
  // The first repeat goes at once; then the pauses double up to the cap, so after the first
  // few seconds the server hears from this client at most once a second.
  for (std::size_t i = 3; i < failedAt.size(); ++i) {
    // Index 3 is the gap after the third failure, nominally 1 second. Even a pause shortened to
    // 0.9 needs four frames of 0.25, which gives the bound of 1.0.
    EXPECT_GE(failedAt[i] - failedAt[i - 1], 1.0f) << "between failures " << i << " and " << i + 1;
  }
  // Eight failures have been seen and one more request may already be out, hence 9.
  EXPECT_LE(server.RequestsFor("/v.txt"), 9);
  auto lines = [](const std::string& fragment) {
    int n = 0;
    for (const auto& m : engine::Log::Messages(engine::LogType::Warning))
      n += m.find(fragment) != std::string::npos;
    return n;
  };
  EXPECT_EQ(lines("version document: attempt 1 failed: HTTP 500"), 1);
  // The shorter fragment matches any warning about this request, so a count of 1 shows that the
  // later failures added no line.
  EXPECT_EQ(lines("version document"), 1) << "the same failure again is collapsed";

  server.ClearRules();
  ASSERT_TRUE(Step(r));
  // The summary comes with the success and leaves out the failure already logged: 8 failures read
  // as "failed 7 more times". The size is taken after stepping, so a failure still in flight is
  // counted as well.
  EXPECT_EQ(lines("version document: failed " + std::to_string(failedAt.size() - 1) +
                  " more times the same way (HTTP 500)"),
            1);
  engine::Time::SetFixedFrameStep(0);
}

TEST_F(RepeatRequestTest, PausesDoubleFromTheSecondRepeatUpToTheCap) {
  // Index 0 is filler that makes the index equal the number of failures: expected[3] is 1.0.
  const double expected[] = {0.0, 0.0, 0.5, 1.0, 2.0, 4.0, 4.0};  // by failures in a row
  for (int failures = 1; failures < 7; ++failures) {
    SCOPED_TRACE(failures);
    // The second argument spreads the pause around its nominal value, which 0.5 hits exactly.
    // After 4 failures that is 2 seconds, and the extremes must stay within 1.8 and 2.2.
    EXPECT_NEAR(RepeatRequest::PauseAfter(failures, 0.5), expected[failures], 1e-9);
    EXPECT_GE(RepeatRequest::PauseAfter(failures, 0.0), 0.9 * expected[failures] - 1e-9);
    EXPECT_LE(RepeatRequest::PauseAfter(failures, 0.999), 1.1 * expected[failures] + 1e-9);
  }
  EXPECT_NEAR(RepeatRequest::PauseAfter(1000, 0.5), RepeatRequest::MaxPause, 1e-9);
}

TEST_F(RepeatRequestTest, AStrayTemporaryFileIsNeverBuiltUpon) {
  served.Write("f.bin", "whole");
  // These 100 bytes are longer than the 5 of "whole", so both appending and overwriting without
  // truncation would leave some of them in the result.
  local.Write("f.bin.tmp", std::string(100, 'g'));  // left by a killed process
  auto r = RepeatRequest::Send(To(server.BaseUrl() + "/f.bin", (local / "f.bin").string()), {});
  ASSERT_TRUE(Step(r));
  EXPECT_EQ(local.Read("f.bin"), "whole");
  EXPECT_FALSE(fs::exists(local / "f.bin.tmp"));
}

}  // namespace
