/*
 * Checks the static asset tables: the net version list read from a file or from bytes, the
 * built-in list, the path and size lookups over both, the record of keys looked up, and its saving
 * and upload. A lookup turns "section/key" into the real name from the net list, then into a path
 * in the downloaded folder or the streaming folder. Because the tables are static, the fixture
 * resets them around each test. Reloading also depends on order, since the path loaded last is not
 * read a second time. The last test covers the part totals of AssetsManager.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/settings/LocalSetting.h"
#include "tests/assets/AssetsTestSettings.h"
#include "assets/steps/AssetsAction.h"
#include "assets/steps/DownloadStep.h"
#include "assets/version/AssetsManager.h"
#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/content/ContentWriters.h"

using AVC = AssetsVersionControl;
using morvane::Framework::StringSpan;

namespace {

// Gives each test empty tables and settings inside its own temporary folder. The lists are written
// there as real files, so the loading code runs as it does in the client.
class AssetsVersionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Player::Reset();
    engine::Log::Reset();
    AVC::Reset();
    morvane::test::UseTempSettings(dir_.path());
    // Drops what the set-up itself logged, so the tests can compare exact error counts.
    engine::Log::Clear();
  }
  void TearDown() override {
    // The shared pool goes before the tables and settings, which work left on it might still use.
    engine::ThreadPool::ResetShared();
    AVC::Reset();
    LocalSetting::Reset();
    engine::Application::Reset();
    engine::Player::Reset();
  }
  // Uses one fixed path, and the path loaded last is skipped. A second Load in a test therefore
  // takes effect only after AVC::Reset or after another file has been loaded in between.
  void Load(const std::string& text) {
    dir_.Write("list.txt", text);
    AVC::LoadNetVersion((dir_ / "list.txt").string());
  }
  morvane::test::TempDir dir_;
};

TEST_F(AssetsVersionControlTest, KeysSplitAtTheLastSlash) {
  // Section and key names are case-sensitive here, so [uimain] and [UIMain] are two sections.
  // "/odd" in [basis] and "odd" in the nameless section set up the two readings of the key "/odd"
  // checked below.
  Load("[uimain]\npanel=p1,10\n[UIMain]\nPanel=p2,20\n[basis]\nshaders=s1,30\n/odd=o1,5\n[]\nodd=o2,7\n"
       "[scene/city]\nhall=h1\nroad=r1,40,1000\n");
  // Entries are "section/real name" without an extension. No file is downloaded in this test, so
  // the paths found must come from this set.
  AVC::BuildInAssets = std::make_shared<std::unordered_set<std::string>>(
      std::unordered_set<std::string>{"uimain/p1", "UIMain/p2", "basis/s1", "/o2", "scene/city/h1"});
  const std::string stream = LocalSetting::streamPath + "/android/";
  // A key starting with lower-case "ui" is lower-cased whole, giving uimain/panel and p1.
  // "UIMain/Panel" does not start that way and is looked up as it stands, giving p2.
  EXPECT_EQ(AVC::GetAssetsPath("uiMain/Panel"), stream + "uimain/p1.ab");
  EXPECT_EQ(AVC::GetAssetsPath("UIMain/Panel"), stream + "UIMain/p2.ab");
  // Without "/": section "basis" for the path, nothing for the entry-path lookups.
  EXPECT_EQ(AVC::GetAssetsPath("shaders"), stream + "basis/s1.ab");
  EXPECT_EQ(AVC::GetRealName("shaders"), "");
  EXPECT_FALSE(AVC::ExsitsAsset("shaders"));
  // The split is at the last slash: section "scene/city", key "hall".
  EXPECT_EQ(AVC::GetRealName("scene/city/hall"), "scene/city/h1");
  // A key whose only "/" comes first: the size looks in "basis", the path in the empty section.
  EXPECT_EQ(AVC::GetAssetsSize("/odd"), 5);
  // The empty section still adds its slash, so the path has two in a row after "android".
  EXPECT_EQ(AVC::GetAssetsPath("/odd"), stream + "/o2.ab");
  EXPECT_EQ(AVC::GetAssetsSize("scene/city/hall"), 0);  // no size field
  EXPECT_EQ(AVC::GetAssetsSize("scene/city/road"), 40);
  // Returns the whole value as written, not just the real name; an unknown key gives null and not
  // an empty string.
  EXPECT_EQ(AVC::GetNetValue("scene/city", "road"), "r1,40,1000");
  EXPECT_FALSE(AVC::GetNetValue("scene/city", "none").has_value());
}

TEST_F(AssetsVersionControlTest, DownloadedCopyFirstThenBuiltIn) {
  Load("[role]\nhero=hero_1,10\nnone=none_1,10\n");
  AVC::BuildInAssets = std::make_shared<std::unordered_set<std::string>>(std::unordered_set<std::string>{"role/hero_1"});
  EXPECT_EQ(AVC::GetNewAssetsPath("role", "hero"), LocalSetting::streamPath + "/android/role/hero_1.ab");
  // Once the file exists under the persistent folder it wins over the built-in entry, with no
  // reload of any table.
  dir_.Write("persistent/android/role/hero_1.ab", "x");
  EXPECT_EQ(AVC::GetNewAssetsPath("role", "hero"), LocalSetting::AssetsPath + "/role/hero_1.ab");
  // Listed in the net version but neither downloaded nor built in, so there is no path to give.
  EXPECT_EQ(AVC::GetNewAssetsPath("role", "none"), "");
  // Only hero_1.ab was downloaded, so the .txt request finds no copy there. The built-in entry has
  // no extension and answers for both.
  EXPECT_EQ(AVC::GetNewAssetsPath("role", "hero", ".txt"), LocalSetting::streamPath + "/android/role/hero_1.txt");

  const std::string key = "role/hero";
  // Spans take a start and an end that is not included: in "role/hero", 0 to 4 is "role" and 5 to
  // 9 is "hero".
  StringSpan sec(key, 0, 4), name(key, 5, 9);
  std::optional<std::string> real;
  EXPECT_EQ(AVC::GetNetFilePath(sec, name, real), LocalSetting::AssetsPath + "/role/hero_1.ab");
  // The out value is "section/real name", without folder or extension.
  EXPECT_EQ(real, "role/hero_1");
  std::string builtIn;
  EXPECT_EQ(AVC::GetBuildInPath(sec, name, builtIn), LocalSetting::streamPath + "/android/role/hero_1.ab");
  EXPECT_EQ(builtIn, "role/hero_1");
  const std::string other = "role/none";
  EXPECT_EQ(AVC::GetBuildInPath(StringSpan(other, 0, 4), StringSpan(other, 5, 9)), "");
}

TEST_F(AssetsVersionControlTest, NamesLeadingOutOfTheAssetFolderAreDropped) {
  // Covers a section name with "..", a relative real name, an absolute one, one with backslashes,
  // and a [combine] value. Only the offending entries go: role/ok and the combine entry for role
  // stay usable.
  Load("[../up]\nx=x_1,1\n[role]\nok=ok_1,1\nbad=../../etc/passwd,1\nabs=/etc/passwd,1\nback=a\\..\\..\\b,1\n"
       "[combine]\nrole=pack_1\nui=../pack\n");
  EXPECT_EQ(AVC::GetRealName("role/ok"), "role/ok_1");
  for (const char* key : {"role/bad", "role/abs", "role/back"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(AVC::ExsitsAsset(key));
  }
  EXPECT_FALSE(AVC::ExsitsAsset("../up/x"));
  EXPECT_EQ(AVC::NetVersion->GetValue("combine", "role"), "pack_1");
  EXPECT_FALSE(AVC::NetVersion->GetValue("combine", "ui").has_value());
  // One error for each dropped entry: x, bad, abs, back and the combine entry ui.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 5u);
}

// Lists written by hand or by other tools: empty keys, CRLF line ends, byte-order marks.
TEST_F(AssetsVersionControlTest, HandWrittenListsReadAsTheirLinesSay) {
  // An empty key is still an entry: its real name must stay inside the asset folder too.
  Load("[role]\n=../../x,3\nhero=hero_1,10\n[ui]\n=ui_1,4\n");
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(engine::Log::Contains("=../../x,3"));
  EXPECT_EQ(AVC::GetRealName("role/"), "");
  EXPECT_FALSE(AVC::ExsitsAsset("role/"));
  EXPECT_FALSE(AVC::GetNetValue("role", "").has_value());
  EXPECT_EQ(AVC::GetAssetsSize("role/"), 0);
  std::optional<std::string> real;
  const std::string key = "role/";
  // The span from 5 to 5 is empty, so this asks for the dropped empty key by the span route as
  // well.
  EXPECT_EQ(AVC::GetNetFilePath(StringSpan(key, 0, 4), StringSpan(key, 5, 5), real), "");
  EXPECT_EQ(AVC::GetRealName("role/hero"), "role/hero_1");
  EXPECT_EQ(AVC::GetRealName("ui/"), "ui/ui_1");  // a contained one stays

  struct Case {
    const char* name;
    std::string text;
  };
  // The third text also ends without a line break, so its last line must count without one.
  const Case lists[] = {
      {"LF", "[role]\nhero=hero_1,10\n[combine]\nrole=pack_1\n"},
      {"CRLF", "[role]\r\nhero=hero_1,10\r\n[combine]\r\nrole=pack_1\r\n"},
      {"BOM and CRLF", "\xEF\xBB\xBF[role]\r\nhero=hero_1,10\r\n[combine]\r\nrole=pack_1"},
  };
  std::string c_last;
  for (const auto& c : lists) {
    SCOPED_TRACE(c.name);
    c_last = c.text;
    // Forgets the path too; without this, Load would skip list.txt from the second round on.
    AVC::Reset();
    engine::Log::Clear();
    Load(c.text);
    EXPECT_EQ(AVC::GetAssetsSize("role/hero"), 10);
    EXPECT_EQ(AVC::GetRealName("role/hero"), "role/hero_1");
    EXPECT_EQ(AVC::NetVersion->GetValue("combine", "role"), "pack_1");
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
    // The same text as bytes reads the same.
    AVC::LoadNetVersion(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()));
    EXPECT_EQ(AVC::GetAssetsSize("role/hero"), 10);
  }

  // A second mark stays text: the line it starts is no section, and nothing behind it escapes.
  dir_.Write("twice.txt", "\xEF\xBB\xBF\xEF\xBB\xBF[../up]\nk=../../y,1\n");
  AVC::LoadNetVersion((dir_ / "twice.txt").string());
  EXPECT_FALSE(AVC::ExsitsAsset("../up/k"));
  EXPECT_EQ(AVC::GetRealName("../up/k"), "");
  // Puts a good table back for the next check. list.txt is read again because twice.txt was the
  // path loaded last.
  Load(c_last);

  // A file holding only a byte-order mark is empty: the table stays as it was.
  dir_.Write("bom.txt", "\xEF\xBB\xBF");
  AVC::LoadNetVersion((dir_ / "bom.txt").string());
  EXPECT_TRUE(AVC::ExsitsAsset("role/hero"));

  // Keys that begin with "ui" are lower-cased whole, non-ASCII letters included.
  dir_.Write("ui.txt", "[ui/école]\npanel=p_1,1\n");
  AVC::LoadNetVersion((dir_ / "ui.txt").string());
  AVC::BuildInAssets = std::make_shared<std::unordered_set<std::string>>(std::unordered_set<std::string>{"ui/école/p_1"});
  EXPECT_EQ(AVC::GetAssetsPath("ui/École/Panel"), LocalSetting::streamPath + "/android/ui/école/p_1.ab");
}

TEST_F(AssetsVersionControlTest, LoadingBytesKeepsThePathLoadedLast) {
  Load("[a]\nk=v_1,1\n");
  // Loading bytes replaces the table and does not merge into it: a/k is gone at the end of the
  // test.
  const std::string other = "[b]\nk=v_2,1\n";
  AVC::LoadNetVersion(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(other.data()), other.size()));
  EXPECT_TRUE(AVC::ExsitsAsset("b/k"));
  // The file loaded last is still not read again.
  AVC::LoadNetVersion((dir_ / "list.txt").string());
  EXPECT_TRUE(AVC::ExsitsAsset("b/k"));
  EXPECT_FALSE(AVC::ExsitsAsset("a/k"));
}

TEST_F(AssetsVersionControlTest, LoadingTheListFile) {
  Load("[a]\nk=v_1,1\n");
  EXPECT_TRUE(AVC::ExsitsAsset("a/k"));
  // The same path is not read again.
  dir_.Write("list.txt", "[b]\nk=v_2,1\n");
  // Only the path is compared, not the content, so the new text in list.txt goes unnoticed.
  AVC::LoadNetVersion((dir_ / "list.txt").string());
  EXPECT_TRUE(AVC::ExsitsAsset("a/k"));
  // An empty file leaves the table; a missing file empties it.
  dir_.Write("empty.txt", "");
  AVC::LoadNetVersion((dir_ / "empty.txt").string());
  EXPECT_TRUE(AVC::ExsitsAsset("a/k"));
  AVC::LoadNetVersion((dir_ / "missing.txt").string());
  EXPECT_FALSE(AVC::ExsitsAsset("a/k"));
  // Bytes, with a byte-order mark.
  const std::string bom = "\xEF\xBB\xBF[c]\nk=v_3,1\n";
  AVC::LoadNetVersion(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bom.data()), bom.size()));
  EXPECT_EQ(AVC::GetRealName("c/k"), "c/v_3");
}

TEST_F(AssetsVersionControlTest, BuiltInListFromTheStreamingFolder) {
  AVC::LoadBuildInAssetsVersion();
  EXPECT_EQ(AVC::BuildInAssets, nullptr);  // no list: nothing counts as built in
  EXPECT_FALSE(AVC::ExsistBuildInValue("basis/a"));
  engine::Application::State().streamingAssetsPath = LocalSetting::streamPath;
  // Entries are split at commas alone, so the line break stays part of "txt/b\n".
  dir_.Write("streaming/android/assets.txt", "basis/a,txt/b\n,role/c");
  AVC::LoadBuildInAssetsVersion();
  ASSERT_NE(AVC::BuildInAssets, nullptr);
  EXPECT_TRUE(AVC::ExsistBuildInValue("basis/a"));
  EXPECT_TRUE(AVC::ExsistBuildInValue("txt/b\n"));  // nothing is trimmed
  EXPECT_FALSE(AVC::ExsistBuildInValue("txt/b"));
  EXPECT_TRUE(AVC::ExsistBuildInValue("role/c"));
  // A byte-order mark is not part of the first entry.
  dir_.Write("streaming/android/assets.txt", "\xEF\xBB\xBF" "basis/a,role/c");
  AVC::LoadBuildInAssetsVersion();
  EXPECT_TRUE(AVC::ExsistBuildInValue("basis/a"));
  // The new list replaces the old one, so entries found only in the old list are gone.
  EXPECT_FALSE(AVC::ExsistBuildInValue("txt/b\n"));
  // A later start without the file keeps the list it has.
  std::filesystem::remove(dir_ / "streaming/android/assets.txt");
  AVC::LoadBuildInAssetsVersion();
  EXPECT_TRUE(AVC::ExsistBuildInValue("role/c"));
}

TEST_F(AssetsVersionControlTest, GuidQuerySkipsUiAndImageSections) {
  // All four sections hold g1. [ui/main] and [images] are passed over, and zeta wins over alpha,
  // so the order in the list decides and not the alphabet.
  Load("[ui/main]\ng1=u\n[images]\ng1=i\n[zeta]\ng1=z\n[alpha]\ng1=a\n");
  std::string section;
  EXPECT_EQ(AVC::QueryKeyValueWithGUID("g1", section), "z");
  EXPECT_EQ(section, "zeta");
  EXPECT_FALSE(AVC::QueryKeyValueWithGUID("none", section).has_value());
}

TEST_F(AssetsVersionControlTest, LookupsRecordKeysInFirstUseOrder) {
  Load("[ui/main]\npanel=p_1,1\n[role]\nhero=h_1,1\n");
  AVC::GetAssetsPath("ui/Main/Panel");  // recorded as asked, before lower-casing
  AVC::GetNetValue("role", "hero");
  const std::string key = "role/hero";
  std::optional<std::string> real;
  // Asks for role/hero a second time by another route; a key is recorded once, at its first use.
  AVC::GetNetFilePath(StringSpan(key, 0, 4), StringSpan(key, 5, 9), real);
  AVC::GetAssetsPath("ui/Main/Panel");
  EXPECT_EQ(AVC::GetRecord(), "ui/Main/Panel,role/hero");
  // The index goes in as the first entry wanted and comes back as the number recorded, here 1 and
  // then 2, so passing it again would ask only for newer keys.
  int32_t index = 1;
  EXPECT_EQ(AVC::GetRecord(index), "role/hero");
  EXPECT_EQ(index, 2);
  // With IsChannel set, lookups no longer record, so the count stays at 2.
  LocalSetting::IsChannel = true;
  AVC::GetAssetsPath("role/other");
  EXPECT_EQ(AVC::abUseRecords->size(), 2u);
}

TEST_F(AssetsVersionControlTest, TimeStampedRecordAndPlainList) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::Time::SetClock(clock);
  engine::Time::realtimeSinceStartup();  // the app's start
  // Time saved from earlier runs, to which the time since this start is added.
  LocalSetting::SetInt("GameTime", "abload", 100);
  AVC::AddRecord("a");
  AVC::AddRecord("b");
  AVC::AddRecord("a");
  // 100 + 5.7 is written as 105, and after 2 more seconds 107.7 as 107: fractions are cut off, not
  // rounded.
  clock->Advance(5.7);
  AVC::SaveLoadRecord();
  AVC::AddRecord("c");
  clock->Advance(2);
  AVC::SaveLoadRecord();
  // Each save writes only the keys added since the last one. With none new it still writes a line,
  // holding just the time.
  AVC::SaveLoadRecord();
  EXPECT_EQ(dir_.Read("persistent/abload.txt"),
            morvane::tools::UseRecordLine(105, {"a", "b"}) + morvane::tools::UseRecordLine(107, {"c"}) +
                morvane::tools::UseRecordLine(107, {}));
  AVC::SaveRecordTime();
  EXPECT_EQ(LocalSetting::GetInt("GameTime", "abload"), 107);
  // Writes all keys recorded since the start, including those already saved.
  AVC::WriteRecord();
  EXPECT_EQ(dir_.Read("persistent/abbuse.txt"), morvane::tools::UseListText({"a", "b", "c"}));
}

TEST_F(AssetsVersionControlTest, VersionComparisons) {
  // Parts compare as numbers: 10 is above 9, though as text it would sort below. With equal parts
  // so far the shorter version is lower, and "x" reads as 0.
  EXPECT_EQ(AVC::CompareNumber("1.2.10", "1.2.9"), 1);
  EXPECT_EQ(AVC::CompareNumber("1.2", "1.2.0"), -1);
  EXPECT_EQ(AVC::CompareNumber("1.x", "1.0"), 0);
  // Equal versions pass here, while CompareVersion below wants a strictly newer net version. Being
  // above the third argument does not help when the second is higher.
  EXPECT_TRUE(AVC::CompareVersion2("1.2", "1.2", "1.2"));
  EXPECT_FALSE(AVC::CompareVersion2("1.2", "1.3", "1.0"));
  EXPECT_FALSE(AVC::CompareVersion2(std::nullopt, "1", "1"));
  struct Case {
    std::optional<std::string> net, cur, ori;
    bool want;
  };
  const Case cases[] = {
      {"v_5", "v_5", "v_1", false},         // equal numbers
      {"v_5_x", "v_4,y", "w_3", true},      // number ends at "_" or ","
      {"v_5", std::nullopt, "v_1", true},   // no current version
      {std::nullopt, "v_1", "v_1", false},  // no net version
      {"plain", "v_0", "v_0", false},       // a net string without "_" counts 0
      {"v_0", "plain", "plain", true},      // a current string without "_" counts -1
      {"v_x", "v_0", "v_0", false},         // not a number: 0
  };
  for (const auto& c : cases) {
    // The views borrow the strings of the case, which outlive the call. A missing string stays
    // null, which the comparison treats differently from text.
    std::optional<std::string_view> n, u, o;
    if (c.net) n = *c.net;
    if (c.cur) u = *c.cur;
    if (c.ori) o = *c.ori;
    EXPECT_EQ(AVC::CompareVersion(n, u, o), c.want) << (c.net ? *c.net : "null") << " " << (c.cur ? *c.cur : "null");
  }
}

TEST_F(AssetsVersionControlTest, UploadIsAMultipartPostWithTheRecordHeaders) {
  httplib::Server server;
  std::mutex mutex;
  // Written on the server's thread and read by the test, hence the mutex; got is set last, once
  // seen is complete.
  std::string seen;
  std::atomic<bool> got{false};
  server.Post("/abrecord", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen = req.get_header_value("over") + "|" + req.get_header_value("rp") + "|" + req.get_header_value("sn") + "|";
    if (req.has_file("file")) seen += req.get_file_value("file").filename + "|" + req.get_file_value("file").content;
    res.set_content("ok", "text/plain");
    got = true;
  });
  // The port is bound before the thread starts, so the address is known when the settings need it.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });

  dir_.Write("persistent/abload.txt", "12=a,b\n");
  LocalSetting::baseurl = "http://127.0.0.1:" + std::to_string(port) + "/";
  AVC::UploadRecord();
  EXPECT_TRUE(morvane::test::WaitFor([&] { return engine::Log::Contains("record上传完毕!"); }));
  ASSERT_TRUE(got);
  {
    std::lock_guard lock(mutex);
    // "1|" is 2 characters, "o/abRecord" 10 and the bar 1, which makes 13.
    EXPECT_EQ(seen.substr(0, 13), "1|o/abRecord|");
    EXPECT_EQ(seen.substr(seen.size() - 23), ".txt|abload.txt|12=a,b\n");
    // The date in the name is checked by length only, so the test does not depend on the day: 13 +
    // 14 + 1 + 10 + 1 + 7 is 46.
    EXPECT_EQ(seen.size(), 13 + 14 + 1 + 10 + 1 + 7);  // "yyyy-MM-dd.txt"
  }
  // A failed upload is logged, not retried; the file stays.
  AVC::UploadRecord("http://127.0.0.1:1/none", "x", false);
  EXPECT_TRUE(morvane::test::WaitFor([] { return engine::Log::Count(engine::LogType::Error) >= 1; }));
  EXPECT_EQ(dir_.Read("persistent/abload.txt"), "12=a,b\n");
  // listen_after_bind returns only after stop, so joining first would wait forever.
  server.stop();
  thread.join();
}

TEST(AssetsManagerTest, PartTotals) {
  AssetsManager::Reset();
  EXPECT_EQ(AssetsManager::GetFristPartsAssets(), 0);
  EXPECT_EQ(AssetsManager::GetRemainPartsAssets(), 0);
  // The first total is lens[0], 10. The remaining total leaves out the first entry of remains: 2 +
  // 3 is 5. With both lists empty the totals are 0.
  AssetsManager::lens = {10, 20};
  AssetsManager::remains = {1, 2, 3};
  EXPECT_EQ(AssetsManager::GetFristPartsAssets(), 10);
  EXPECT_EQ(AssetsManager::GetRemainPartsAssets(), 5);
  AssetsManager::Reset();
  // No check results: nothing to fetch, which is a success, and no step is added.
  EXPECT_TRUE(AssetsManager::DownloadRemainAssets());
  EXPECT_EQ(AssetsAction::GetStep<DownloadStep>(), nullptr);
  AssetsAction::ResetForTests();
  AssetsManager::Reset();
}

}  // namespace
