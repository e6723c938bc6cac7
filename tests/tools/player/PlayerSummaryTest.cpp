// The player's summary stays a few lines long however often the log repeats itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/player/PlayerSession.h"

namespace {

using morvane::tools::FormatSummary;
using morvane::tools::NoteLogEntry;
using morvane::tools::PlayerSummary;

// The entry count and the limit of 20 passed to FormatSummary both lie far above what may be
// printed, so the test covers the merging of alike messages as well as the cut of the list.
TEST(PlayerSummary, RepeatedLogLinesCollapseAndTheListStopsAtAScreenful) {
  PlayerSummary s;
  s.timedOut = true;
  s.logFile = "/tmp/run/player.log";
  // An unreadable version document asked for again and again, each time with a new time value.
  for (int i = 0; i < 9476; ++i)
    NoteLogEntry(s, true,
                 "GetNetVersion: the version document of http://127.0.0.1:8080/v.json?time=" +
                     std::to_string(638000000000 + i * 7919) + " is empty or unreadable");
  // The two letters keep all 40 messages distinct: i = 0 gives "aa", i = 25 "za", i = 26 starts
  // over with "ab" and i = 39 ends at "nb".
  for (int i = 0; i < 40; ++i) NoteLogEntry(s, true, "error of kind " + std::string(1, static_cast<char>('a' + i % 26)) +
                                                          std::string(1, static_cast<char>('a' + i / 26)));
  NoteLogEntry(s, false, "an info line is no error");

  const std::string out = FormatSummary(s, 20);
  EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 40) << out;
  // 9476 + 40 entries make 9516. The repeated message counts as one kind despite its changing time
  // value, so 1 + 40 = 41 are distinct, and the info line adds to neither number.
  EXPECT_NE(out.find("errors:      9516 (41 distinct)"), std::string::npos) << out;
  EXPECT_NE(out.find("is empty or unreadable (9476 times)"), std::string::npos) << out;
  // With 20 of the 41 kinds listed, 21 are left for the closing line.
  EXPECT_NE(out.find("21 more distinct entries in the log"), std::string::npos) << out;
  EXPECT_NE(out.find("log:         /tmp/run/player.log"), std::string::npos) << out;
  EXPECT_NE(out.find("result:      timed out"), std::string::npos) << out;
}

TEST(PlayerSummary, DownloadRoundsAreSortedOutOfTheErrors) {
  PlayerSummary s;
  s.mainRan = true;
  NoteLogEntry(s, true, "WebClient下载成功 3 耗时 : 2140 uri : http://h/assetsbundle/scene/a.ab");
  NoteLogEntry(s, true, "WebClient下载失败 1 耗时 : 12 uri : http://h/assetsbundle/role/hero.ab");
  NoteLogEntry(s, true, "WebClient下载失败 4 耗时 : 30 uri : http://h/assetsbundle/role/hero.ab");
  ASSERT_EQ(s.slowDownloads.size(), 1u);
  EXPECT_EQ(s.slowDownloads[0].uri, "http://h/assetsbundle/scene/a.ab");
  EXPECT_EQ(s.slowDownloads[0].milliseconds, 2140);
  ASSERT_EQ(s.failedDownloads.size(), 1u);
  // Both failures name the same uri and differ in round number and time only, so they merge into
  // one record.
  EXPECT_EQ(s.failedDownloads[0].count, 2);
  EXPECT_TRUE(s.errors.empty());
  EXPECT_TRUE(s.ok());
  // A line with the download prefix but no figures can't be sorted as a download. It stays an
  // error, and that alone turns ok() false.
  NoteLogEntry(s, true, "WebClient下载成功 without its figures");
  EXPECT_FALSE(s.ok());
}

}  // namespace
