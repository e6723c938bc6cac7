/*
 * Runs a real HTTP server on a local port and checks its answers through an httplib client. One
 * table of Range headers covers whole, partial and unsatisfiable requests, and a list of paths
 * covers what must not be found. The counters are read last, because their expected totals add up
 * over every request sent before them.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/player/StaticFileServer.h"

namespace {

using morvane::tools::StaticFileServer;

TEST(StaticFileServer, ServesFilesWithSingleRanges) {
  morvane::test::TempDir dir;
  dir.Write("www/a/file.bin", "0123456789");
  // This file exists right beside the served folder, so a 404 for the paths with ".." shows that
  // they are refused, not merely absent.
  dir.Write("secret.txt", "outside");
  StaticFileServer server(dir.path() / "www");
  httplib::Client client("127.0.0.1", server.Port());

  struct Case {
    std::string range;
    int status;
    std::string body;
    std::string contentRange;
  };
  const std::vector<Case> cases = {
      {"", 200, "0123456789", ""},
      {"bytes=2-4", 206, "234", "bytes 2-4/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},
      {"bytes=1-2,4-5", 200, "0123456789", ""},  // several ranges: ignored
  };
  for (const auto& c : cases) {
    httplib::Headers headers;
    if (!c.range.empty()) headers.emplace("Range", c.range);
    auto res = client.Get("/a/file.bin", headers);
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    if (c.status != 416) {
      EXPECT_EQ(res->body, c.body) << c.range;
    }
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
  }
  for (const char* path : {"/../secret.txt", "/a/../../secret.txt", "/missing", "/"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
  const auto stats = server.stats();
  // 7 range cases and 4 paths make 11 requests. The 416 answer counts neither as a file nor as
  // missing, hence 6 and 4.
  EXPECT_EQ(stats.requests, 11);
  EXPECT_EQ(stats.files, 6);
  EXPECT_EQ(stats.bytes, 10 + 3 + 3 + 3 + 2 + 10);
  EXPECT_EQ(stats.missing, 4);
  EXPECT_EQ(server.BaseUrl(), "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
  server.Stop();
  server.Stop();  // a second stop does nothing
}

// No request is made and Stop() isn't called: the destructor alone has to end a server that has
// barely begun.
TEST(StaticFileServer, StopsRightAfterStarting) {
  morvane::test::TempDir dir;
  for (int i = 0; i < 5; ++i) {
    StaticFileServer server(dir.path());
    EXPECT_GT(server.Port(), 0);
  }
}

}  // namespace
