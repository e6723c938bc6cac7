/*
 * Runs the HTTP client against a server on the loopback interface that serves a temporary
 * directory and can be told, per path, to misbehave. A test sets the server's rule first, then
 * fetches into a sink that records what arrives, and compares that with the bytes written to disk.
 * Tests that cap, watch or cancel a running transfer keep its control object, and run the blocking
 * Get on another thread when they must act in the middle of it. The last tests cover endpoint
 * parsing and target escaping, which need no server.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBytes.h"
#include "tests/support/WaitFor.h"

using namespace engine;
using morvane::test::LoopbackServer;
using morvane::test::ServeRule;
using morvane::test::TempDir;
using morvane::test::TestBytes;
using Clock = std::chrono::steady_clock;

namespace {

// Records the head and body of an answer and can refuse either, by acceptBegin or by writeLimit.
// With the defaults it takes everything.
class StringSink : public HttpBodySink {
 public:
  bool Begin(const HttpResponseHead& h) override {
    ++begins;
    head = h;
    return acceptBegin;
  }
  bool Write(const char* data, std::size_t size) override {
    // The body is still empty only until the first bytes arrive. SpeedCapHolds measures from this
    // moment.
    if (body.empty()) firstWrite = Clock::now();
    body.append(data, size);
    // The data is appended before the check, so a refused body can be longer than the limit; the
    // false result is what tells the client to stop.
    return body.size() <= writeLimit;
  }
  std::string body;
  Clock::time_point firstWrite;
  HttpResponseHead head;
  int begins = 0;
  bool acceptBegin = true;
  std::size_t writeLimit = SIZE_MAX;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content = TestBytes(300 * 1024, 7);
    dir.Write("data/file.bin", content);
    dir.Write("empty.bin", "");
  }

  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. The
  // 3000 ms is the stall time-out, which CloseOrCancelEndsAStalledTransferPromptly relies on being
  // longer than its own bound.
  std::unique_ptr<HttpClient> NewClient() {
    auto c = std::make_unique<HttpClient>();
    auto remote = HttpEndpoint::Parse(server.BaseUrl());
    EXPECT_TRUE(remote.has_value());
    EXPECT_TRUE(c->Setup(*remote, HttpClientOptions{std::chrono::milliseconds(3000), {}}));
    return c;
  }

  // For tests that neither pace, watch nor cancel the transfer: the control is made here and not
  // kept.
  HttpResult Fetch(HttpClient& c, const HttpGetRequest& req, StringSink& sink) {
    return c.Get(req, sink, std::make_shared<HttpTransferControl>());
  }

  TempDir dir;
  // Declared after dir, so the directory exists before the server starts and outlives it on the
  // way down.
  LoopbackServer server{dir.path()};
  std::string content;
};

TEST_F(HttpClientTest, GetsWholeFileAndCountsBytes) {
  auto c = NewClient();
  ASSERT_TRUE(c->Connect(std::chrono::milliseconds(5000)));
  EXPECT_TRUE(c->Connected());
  StringSink sink;
  auto control = std::make_shared<HttpTransferControl>();
  auto r = c->Get({"/data/file.bin", std::nullopt, ""}, sink, control);
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(sink.body, content);
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(control->CompletedBytes(), static_cast<int64_t>(content.size()));
  // The port is not the default for http, so the Host header has to carry it.
  EXPECT_EQ(server.Served().back().host, "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(HttpClientTest, EmptyBodyIsASuccessThatStillBegins) {
  auto c = NewClient();
  StringSink sink;
  // The path has no leading slash; the client adds it when it builds the request target.
  auto r = Fetch(*c, {"empty.bin", std::nullopt, ""}, sink);
  ASSERT_TRUE(r.success) << r.error;
  EXPECT_EQ(sink.begins, 1);
  EXPECT_TRUE(sink.body.empty());
}

// One row of the outcome table: how the server behaves, what is asked and what must come back.
// Rows that expect failure leave first and length at 0, since the body is compared only on
// success.
struct OutcomeCase {
  const char* name;
  ServeRule rule;
  std::optional<HttpByteRange> range;
  bool success;
  int status;
  int64_t first;  // expected body: content[first, first + length)
  int64_t length;
};

class HttpClientOutcome : public HttpClientTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpClientOutcome, SucceedsOnlyOnTheAskedStatusWithAWholeBody) {
  const auto& tc = GetParam();
  server.SetRule("/data/file.bin", tc.rule);
  auto c = NewClient();
  StringSink sink;
  auto r = Fetch(*c, {"/data/file.bin", tc.range, ""}, sink);
  EXPECT_EQ(r.success, tc.success) << r.error;
  EXPECT_EQ(r.status, tc.status);
  if (tc.success) {
    EXPECT_EQ(sink.body, content.substr(static_cast<size_t>(tc.first), static_cast<size_t>(tc.length)));
  } else {
    EXPECT_FALSE(r.error.empty());
  }
  // A failing 200 or 206, such as a body cut short, may already have begun when the fault shows,
  // so only other statuses are held to this.
  if (tc.status != 200 && tc.status != 206) {
    EXPECT_EQ(sink.begins, 0) << "an error page must not reach the sink";
  }
}

// Builds a rule inside an expression, so that a table row can set just the fields it needs and
// keep the defaults for the rest.
ServeRule Rule(auto&& set) {
  ServeRule r;
  set(r);
  return r;
}

// Must stay equal to the length of content made in SetUp. The table below is built before any
// fixture exists and cannot ask it.
const int64_t kSize = 300 * 1024;

// A range ends at an inclusive position, or at the end of the file when that is -1: 22 to 5000
// gives 5000 - 22 + 1 = 4979 bytes. Its last field says whether a whole file with status 200 is
// acceptable instead of a 206, so the same ignored range fails with false and succeeds with true.
// It does not excuse a 416.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpClientOutcome,
    ::testing::Values(
        OutcomeCase{"plain", {}, std::nullopt, true, 200, 0, kSize},
        OutcomeCase{"chunked", Rule([](ServeRule& r) { r.chunked = true; }), std::nullopt, true, 200, 0, kSize},
        OutcomeCase{"status500", Rule([](ServeRule& r) { r.status = 500; }), std::nullopt, false, 500, 0, 0},
        OutcomeCase{"status302", Rule([](ServeRule& r) { r.status = 302; }), std::nullopt, false, 302, 0, 0},
        OutcomeCase{"cutShort", Rule([](ServeRule& r) { r.cutAfter = 100 * 1024; }), std::nullopt, false, 200, 0, 0},
        OutcomeCase{"chunkedCutShort", Rule([](ServeRule& r) { r.chunked = true; r.cutAfter = 70000; }), std::nullopt,
                    false, 200, 0, 0},
        OutcomeCase{"rangeHonoured", {}, HttpByteRange{1000, -1, false}, true, 206, 1000, kSize - 1000},
        OutcomeCase{"closedRange", {}, HttpByteRange{22, 5000, false}, true, 206, 22, 4979},
        OutcomeCase{"rangeIgnoredRefused", Rule([](ServeRule& r) { r.ignoreRange = true; }),
                    HttpByteRange{1000, -1, false}, false, 200, 0, 0},
        OutcomeCase{"rangeIgnoredTakesWhole", Rule([](ServeRule& r) { r.ignoreRange = true; }),
                    HttpByteRange{1000, -1, true}, true, 200, 0, kSize},
        OutcomeCase{"rangePastEnd", {}, HttpByteRange{kSize + 10, -1, true}, false, 416, 0, 0},
        OutcomeCase{"rangeCutShort", Rule([](ServeRule& r) { r.cutAfter = 500; }), HttpByteRange{1000, -1, false},
                    false, 206, 0, 0}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(HttpClientTest, MissingFileIsAFailureAndTheConnectionStaysUsable) {
  auto c = NewClient();
  StringSink sink;
  auto r = Fetch(*c, {"/nothing.bin", std::nullopt, ""}, sink);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.status, 404);
  StringSink second;
  auto r2 = Fetch(*c, {"/data/file.bin", std::nullopt, ""}, second);
  EXPECT_TRUE(r2.success) << r2.error;
  // Both requests used one connection, so nothing of the 404 answer may be left unread on it, or
  // the second request would take that for its own reply.
  EXPECT_EQ(server.Connections(), 1);
}

TEST_F(HttpClientTest, KeepsOneConnectionAcrossRequestsAndNoticesWhenTheServerDropsIt) {
  auto c = NewClient();
  ASSERT_TRUE(c->Connect(std::chrono::milliseconds(5000)));
  for (int i = 0; i < 3; ++i) {
    StringSink sink;
    ASSERT_TRUE(Fetch(*c, {"/data/file.bin", std::nullopt, ""}, sink).success);
  }
  EXPECT_TRUE(c->Connected());
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(c->ConnectionCount(), 1);

  // The answer itself is complete, so this request succeeds; only the connection is gone
  // afterwards, and Connected() must say so.
  ServeRule close;
  close.closeConnection = true;
  server.SetRule("/empty.bin", close);
  StringSink sink;
  ASSERT_TRUE(Fetch(*c, {"/empty.bin", std::nullopt, ""}, sink).success);
  EXPECT_FALSE(c->Connected());
  ASSERT_TRUE(c->Connect(std::chrono::milliseconds(5000)));
  StringSink again;
  ASSERT_TRUE(Fetch(*c, {"/data/file.bin", std::nullopt, ""}, again).success);
  // One connection before the drop and one after it: the last fetch reuses the one that Connect
  // just opened.
  EXPECT_EQ(server.Connections(), 2);
}

TEST_F(HttpClientTest, ConnectFailsWhenNothingListens) {
  // Starting a server and destroying it again gives a port number that was free a moment ago, so
  // nothing should be listening there.
  int port;
  {
    TempDir other;
    LoopbackServer gone(other.path());
    port = gone.Port();
  }
  HttpClient c;
  ASSERT_TRUE(c.Setup(*HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(port))));
  EXPECT_FALSE(c.Connect(std::chrono::milliseconds(5000)));
  EXPECT_FALSE(c.Connected());
  EXPECT_NE(c.LastError().find("cannot connect"), std::string::npos) << c.LastError();
  StringSink sink;
  EXPECT_FALSE(c.Get({"/x", std::nullopt, ""}, sink, std::make_shared<HttpTransferControl>()).success);
}

TEST(HttpClientTls, ChecksTheCertificateAndTheNameAgainstTrustedAuthoritiesOnly) {
  TempDir dir;
  dir.Write("f.bin", "over tls");
  LoopbackServer tls(dir.path(), 4, true);
  struct Case {
    const char* name;
    std::string origin;
    bool trustServer;
    bool success;
  };
  const std::string port = std::to_string(tls.Port());
  // The last row reaches the same server under a name its certificate does not carry, so trusting
  // the authority alone must not be enough.
  const Case cases[] = {
      {"unknown authority", "https://127.0.0.1:" + port, false, false},
      {"trusted", "https://127.0.0.1:" + port, true, true},
      {"name not on the certificate", "https://localhost:" + port, true, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    HttpClient c;
    HttpClientOptions options;
    if (tc.trustServer) options.caFile = tls.CaFile();
    ASSERT_TRUE(c.Setup(*HttpEndpoint::Parse(tc.origin), options));
    StringSink sink;
    auto r = c.Get({"/f.bin", std::nullopt, ""}, sink, std::make_shared<HttpTransferControl>());
    EXPECT_EQ(r.success, tc.success) << r.error;
    // A refused certificate must stop the exchange before any of the body is delivered.
    EXPECT_EQ(sink.body, tc.success ? "over tls" : "");
    if (!tc.success) {
      EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
    }
  }
}

TEST_F(HttpClientTest, SinkRefusalFailsTheTransfer) {
  auto c = NewClient();
  StringSink refuseHead;
  refuseHead.acceptBegin = false;
  EXPECT_FALSE(Fetch(*c, {"/data/file.bin", std::nullopt, ""}, refuseHead).success);
  StringSink refuseWrite;
  // Far below the 300 KiB of the file, so a Write returns false while the body is still coming in.
  refuseWrite.writeLimit = 1000;
  EXPECT_FALSE(Fetch(*c, {"/data/file.bin", std::nullopt, ""}, refuseWrite).success);
}

TEST_F(HttpClientTest, SpeedCapHolds) {
  const int64_t cap = 600 * 1024;
  auto c = NewClient();
  auto control = std::make_shared<HttpTransferControl>();
  control->SetMaxSpeed(cap);
  StringSink sink;
  auto r = c->Get({"/data/file.bin", std::nullopt, ""}, sink, control);
  // From the first body bytes to the end: connecting and asking are not paced.
  double seconds = std::chrono::duration<double>(Clock::now() - sink.firstWrite).count();
  ASSERT_TRUE(r.success) << r.error;
  // 300 KiB at 600 KiB per second is 0.5 s, so the accepted time lies between about 0.42 s and 2
  // s.
  const double expected = double(kSize) / double(cap);
  // The cap is a ceiling: the body never comes in more than 20% faster than allowed. A loaded
  // machine only makes it slower, so the other side is bounded loosely, to catch a throttle that
  // stalls rather than one that is a little late.
  EXPECT_GT(seconds, expected / 1.2);
  EXPECT_LT(seconds, expected * 4.0);
}

TEST_F(HttpClientTest, RaisingTheCapMidTransferSpeedsItUp) {
  auto c = NewClient();
  auto control = std::make_shared<HttpTransferControl>();
  control->SetMaxSpeed(16 * 1024);  // 300 KiB would take about 19 s
  StringSink sink;
  // Get blocks until the transfer ends, so it runs on its own thread while this one changes the
  // cap.
  auto done = std::async(std::launch::async, [&] { return c->Get({"/data/file.bin", std::nullopt, ""}, sink, control); });
  // Waiting for the first bytes makes sure the new cap meets a transfer already under way, not one
  // that has yet to start.
  ASSERT_TRUE(morvane::test::WaitFor([&] { return control->CompletedBytes() > 0; }));
  // Zero lifts the cap. The 5 s allowed below are far less than the slow cap would need, so
  // finishing in time shows that the change took effect.
  control->SetMaxSpeed(0);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(done.get().success);
  EXPECT_EQ(sink.body, content);
}

TEST_F(HttpClientTest, CloseOrCancelEndsAStalledTransferPromptly) {
  for (bool useClose : {true, false}) {
    SCOPED_TRACE(useClose ? "Close" : "Cancel");
    ServeRule hold;
    // The server sends 64 KiB and then keeps the rest back, so the transfer cannot finish by
    // itself.
    hold.holdAfter = 64 * 1024;
    server.SetRule("/data/file.bin", hold);
    auto c = NewClient();
    auto control = std::make_shared<HttpTransferControl>();
    StringSink sink;
    auto done = std::async(std::launch::async, [&] { return c->Get({"/data/file.bin", std::nullopt, ""}, sink, control); });
    ASSERT_TRUE(morvane::test::WaitFor([&] { return server.HeldNow() == 1; }));
    auto start = Clock::now();
    if (useClose) {
      c->Close();
    } else {
      control->Cancel();
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    // Well under the 3000 ms stall time-out set in NewClient, so a pass cannot be that time-out
    // ending the transfer.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(done.get().success);
    // Lets go of the held answer before the next round, which waits for exactly one held request.
    server.ReleaseHeld();
  }
}

TEST_F(HttpClientTest, ABodyThatStallsFailsAfterTheStallTimeOut) {
  ServeRule hold;
  hold.holdAfter = 1000;
  server.SetRule("/data/file.bin", hold);
  HttpClient c;
  ASSERT_TRUE(c.Setup(*HttpEndpoint::Parse(server.BaseUrl()), HttpClientOptions{std::chrono::milliseconds(1000), {}}));
  StringSink sink;
  const auto start = Clock::now();
  auto r = c.Get({"/data/file.bin", std::nullopt, ""}, sink, std::make_shared<HttpTransferControl>());
  EXPECT_FALSE(r.success);
  EXPECT_NE(r.error.find("nothing arrived"), std::string::npos) << r.error;
  // Bounded on both sides: giving up before the 1000 ms have passed would be as wrong as hanging
  // on long after.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  server.ReleaseHeld();
}

TEST_F(HttpClientTest, CancelWakesATransferWaitingOutItsCap) {
  auto c = NewClient();
  auto control = std::make_shared<HttpTransferControl>();
  // At 1024 bytes per second the file would take about 300 s, so the client spends nearly all its
  // time waiting. Cancel must interrupt that wait instead of being noticed after it.
  control->SetMaxSpeed(1024);
  StringSink sink;
  auto done = std::async(std::launch::async, [&] { return c->Get({"/data/file.bin", std::nullopt, ""}, sink, control); });
  ASSERT_TRUE(morvane::test::WaitFor([&] { return control->CompletedBytes() > 0; }));
  control->Cancel();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_FALSE(done.get().success);
}

// An origin is a scheme, a host and an optional port, with at most a lone slash after it. The
// scheme is lowercased, a missing port becomes 80 or 443, and an IPv6 host is stored without its
// brackets. Ports 0 and 65536 lie just outside the valid range.
TEST(HttpEndpoint, ParsesOnlyPlainOrigins) {
  struct Case {
    const char* text;
    bool ok;
    const char* scheme;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", true, "http", "127.0.0.1", 8080},
      {"HTTPS://cdn.example.com", true, "https", "cdn.example.com", 443},
      {"http://host/", true, "http", "host", 80},
      {"http://[::1]:81", true, "http", "::1", 81},
      {"ftp://host", false, "", "", 0},
      {"http://user:pw@host", false, "", "", 0},
      {"http://host/path", false, "", "", 0},
      {"http://host:0", false, "", "", 0},
      {"http://host:65536", false, "", "", 0},
      {"http://host:", false, "", "", 0},
      {"http://", false, "", "", 0},
      {"http://ho st", false, "", "", 0},
      {"host:80", false, "", "", 0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    auto e = HttpEndpoint::Parse(tc.text);
    ASSERT_EQ(e.has_value(), tc.ok);
    // A refused text gives an empty optional, which has no fields to compare.
    if (!tc.ok) continue;
    EXPECT_EQ(e->scheme, tc.scheme);
    EXPECT_EQ(e->host, tc.host);
    EXPECT_EQ(e->port, tc.port);
  }
  // The header leaves out the scheme's default port and puts the brackets back around an IPv6
  // host, where the colons would otherwise run into the port.
  EXPECT_EQ(HttpEndpoint::Parse("http://h:80")->HostHeader(), "h");
  EXPECT_EQ(HttpEndpoint::Parse("http://[::1]:81")->HostHeader(), "[::1]:81");
}

TEST(HttpClientEscape, EscapesWhatARequestTargetMayNotHold) {
  EXPECT_EQ(HttpClient::EscapeTarget("a/b c.ab"), "/a/b%20c.ab");
  // An escape already in the target is kept, so %41 does not turn into %2541, and the query's own
  // marks stay as they are.
  EXPECT_EQ(HttpClient::EscapeTarget("/x?v=1&y=%41"), "/x?v=1&y=%41");
  // A raw CR LF would end the request line early, and # would start a fragment, so both are
  // escaped along with each byte of the UTF-8 character.
  EXPECT_EQ(HttpClient::EscapeTarget("/\xE4\xB8\xAD#\r\n"), "/%E4%B8%AD%23%0D%0A");
  // The explicit length keeps the zero byte in the string; built from the literal alone, it would
  // end after "/a".
  EXPECT_EQ(HttpClient::EscapeTarget(std::string("/a\0b", 4)), "/a%00b");
}

}  // namespace
