/*
 * Drives LuaFileLoader from both ends: scripts call require or DoFile in a real LuaState, and
 * template zips come over HTTP from a loopback server that serves a temporary folder. The lookup
 * tests hand the loader a bundle built in memory. The download tests put the list and zips on disk
 * first, then start LoadTemps and step player frames until its callback has run. Loader, settings,
 * log and repeat counter are static state, so the fixture resets them around every test. The
 * template cache lives on disk, so it outlasts a loader reset within one test, which is how a
 * second program start is imitated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/io/Zip.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ResourceLoader.h"
#include "framework/core/MacroDefinition.h"
#include "framework/net/RepeatRequest.h"
#include "framework/settings/LocalSetting.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/content/LuaPackWriter.h"

namespace fs = std::filesystem;
using engine::Log;
using engine::LogType;
using morvane::Framework::Http::RepeatRequest;
using morvane::test::LoopbackServer;
using morvane::test::ServeRule;
using morvane::tools::WriteLuaPack;
using morvane::tools::WriteLuaTemplate;

namespace {

// Returns the archive as a string because TempDir and Decompress both take their bytes that way.
// Entries go to the writer in the given order, which the first-entry check of the Decompress test
// relies on.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<engine::zip::Entry> list;
  for (const auto& [name, data] : entries) list.push_back({name, std::vector<uint8_t>(data.begin(), data.end())});
  auto bytes = engine::zip::Write(list);
  return std::string(bytes.begin(), bytes.end());
}

// Matches the pack name, which for a downloaded template is the listed zip name, such as
// "folder.zip". The templates pointer is dereferenced unchecked, so the bundle must hold a list,
// even an empty one.
bool HasPack(const LuaBundle& bundle, const std::string& name) {
  for (const auto& pack : *bundle.templates)
    if (pack.name == name) return true;
  return false;
}

// A substring is enough, so callers can name the telling part of a message and leave the rest
// open. Messages of other log types are not searched.
bool LogHas(const std::string& part) {
  for (const auto& m : Log::Messages(LogType::Error))
    if (m.find(part) != std::string::npos) return true;
  return false;
}

class LuaFileLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the paths are set, because it also covers Application and
    // LocalSetting, which hold them.
    ResetAll();
    engine::Application::State().persistentDataPath = (dir / "persist").string();
    // Override scripts are looked up in the "Lua" folder below this path, while downloaded zips
    // are kept in "temp" below the persistent path.
    LocalSetting::AssetsPath = (dir / "persist/android").string();
    // The last source in line. Its return value differs from that of the packs and overrides, so
    // the result of a require names the source that answered.
    dir.Write("runtime/ui/login.lua", "return 'runtime'");
    engine::lua::ResourceLoader::AddSearchPath((dir / "runtime").string());
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    LuaFileLoader::ResetForTests();
    engine::lua::ResourceLoader::Reset();
    engine::Player::Reset();
    LocalSetting::Reset();
    MacroDefinition::Reset();
    RepeatRequest::ResetForTests();
    engine::Application::Reset();
    Log::Reset();
  }
  // The loader with a fresh bundle holding a code pack and a template pack.
  LuaFileLoader& LoaderWithPacks() {
    LuaFileLoader& loader = LuaFileLoader::Instance();
    loader.bundle = std::make_shared<LuaBundle>();
    loader.bundle->AddCode("abb0", WriteLuaPack({{"ui/login", "return 'pack'", true},
                                                 {"main", "ran = 'main'", false},
                                                 {"hero", "return 'pack hero'", true}}));
    // The entry is plain "item", yet scripts reach it as config.template.item, so a template pack
    // is searched without the config/template prefix.
    loader.bundle->AddCode("items.zip", WriteLuaPack({{"item", "return 'template'", true}}));
    return loader;
  }
  // A template server: the list, and the zips it names, under /temp/.
  void Serve(const std::string& list, const std::vector<std::pair<std::string, std::string>>& zips) {
    // This is the path part of ListName in the default build. The "?r=" query is not part of the
    // file name on disk.
    dir.Write("server/temp/temp_md5_zip_1.json", list);
    for (const auto& [name, zip] : zips) dir.Write("server/temp/" + name, zip);
    server = std::make_unique<LoopbackServer>(dir / "server");
    ServerSetting section;
    // The section carries the net value now selected, so that the template address set here is the
    // one in force.
    section.Net = LocalSetting::NetScetion;
    section.Template = server->BaseUrl() + "/temp/";
    LocalSetting::SetServer(section);
  }
  // Starts LoadTemps on a fresh loader and steps frames until it calls back.
  std::shared_ptr<LuaBundle> LoadTemplates(int* calls) {
    // Gives a new loader but leaves the cache folder alone, so calling this twice in one test
    // behaves like two starts of the game.
    LuaFileLoader::ResetForTests();
    LuaFileLoader& loader = LuaFileLoader::Instance();
    auto bundle = std::make_shared<LuaBundle>();
    loader.bundle = bundle;
    // The pointer is captured by value, so the callback may still fire after this function
    // returns, provided the caller's counter lives on. Tests use that to catch a second call on
    // later frames.
    loader.LoadTemps([calls] { ++*calls; });
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(morvane::test::WaitFor([&] {
      engine::Player::Frame();
      return *calls > 0;
    }));
    return bundle;
  }
  // Clearing package.loaded makes require search again instead of returning the module it kept
  // from an earlier call. The result goes through a global because that is where the C++ side
  // reads it.
  std::string Require(engine::lua::LuaState& state, const std::string& module) {
    state.Run("package.loaded['" + module + "'] = nil; result = tostring(require('" + module + "'))");
    return state.Globals().Get<std::string>("result");
  }
  fs::path Cached(const std::string& name) { return dir / "persist/temp" / name; }

  // Declared before the server, so it is destroyed after it: the served folder exists for as long
  // as the server does.
  morvane::test::TempDir dir;
  std::unique_ptr<LoopbackServer> server;
};

TEST_F(LuaFileLoaderTest, ChunksComeFromTheOverrideThenThePacksThenTheRuntime) {
  dir.Write("persist/android/Lua/ui/login.lua", "return 'override'");
  // Both override names exist for ui/login, to fix which wins, while hero has just the second
  // form, to show that it is used at all.
  dir.Write("persist/android/Lua/ui/login.lua.QVXNE", "return 'second override'");
  dir.Write("persist/android/Lua/hero.lua.QVXNE", "return 'override hero'");
  // Lies one level above the Lua override folder, exactly where "../secret" would lead.
  dir.Write("persist/android/secret.lua", "return 'outside'");
  struct Case {
    bool persistent;
    bool debug;
    const char* module;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, "ui.login", "pack"},
      {false, false, "config.template.item", "template"},
      {true, true, "ui.login", "override"},  // the ".lua" file before the ".QVXNE" one
      {true, true, "hero", "override hero"},
      {true, false, "ui.login", "pack"},  // the switch alone is not enough outside debug builds
      {false, true, "ui.login", "pack"},
      {true, true, "config.template.item", "template"},
  };
  for (const auto& c : cases) {
    // Each case needs its own loader, packs and state, since a packed chunk is handed out once.
    // The two switches are set after the reset so that it cannot undo them.
    LuaFileLoader::ResetForTests();
    LoaderWithPacks();
    LuaFileLoader::UsePersistentFile = c.persistent;
    MacroDefinition::IsDebug = c.debug;
    engine::lua::LuaState state;
    EXPECT_EQ(Require(state, c.module), c.expected) << c.module << " " << c.persistent << c.debug;
  }

  // The main script by its file name; a name that would leave the override folder is refused.
  LuaFileLoader::ResetForTests();
  LuaFileLoader& loader = LoaderWithPacks();
  LuaFileLoader::UsePersistentFile = true;
  MacroDefinition::IsDebug = true;
  engine::lua::LuaState state;
  // The pack stores this chunk as "main", so the lookup has to ignore case and the extension.
  // Overrides are switched on here but none exists for it, so the search falls through to the
  // pack.
  ASSERT_TRUE(state.DoFile("Main.lua"));
  EXPECT_EQ(state.Globals().Get<std::string>("ran"), "main");
  // The file does exist, so an empty result comes from refusing the name and not from failing to
  // find it. The log shows the name with the extension already added.
  EXPECT_EQ(loader.ReadFile("../secret"), std::nullopt);
  EXPECT_TRUE(LogHas("../secret.lua"));
}

TEST_F(LuaFileLoaderTest, APackedChunkIsServedOnceThenTheRuntimeLoaderAnswers) {
  LuaFileLoader& loader = LoaderWithPacks();
  engine::lua::LuaState state;
  EXPECT_EQ(Require(state, "ui.login"), "pack");
  // Same module, same state: the pack gave its copy away on the first require, so the search now
  // reaches the file in the runtime folder.
  EXPECT_EQ(Require(state, "ui.login"), "runtime");
  EXPECT_EQ(Require(state, "config.template.item"), "template");
  // Neither the packs nor the runtime's folders have it any more: the runtime reports it.
  EXPECT_FALSE(state.DoString("package.loaded['config.template.item'] = nil; require('config.template.item')"));
  // This text is that of the ordinary require failure, so the loader passes a miss on instead of
  // reporting success with no chunk.
  EXPECT_TRUE(LogHas("module 'config.template.item' not found"));

  loader.bundle->ReleaseTmp();
  // A code pack holds the full path. The module name config.template.item is turned into
  // config/template/item to find it, unlike the bare "item" of the template pack above.
  loader.bundle->AddCode("abb1", WriteLuaPack({{"config/template/item", "return 'code'", true}}));
  EXPECT_EQ(Require(state, "config.template.item"), "code");
}

TEST_F(LuaFileLoaderTest, TemplatesDownloadWithRepeatsCallBackOnceAndComeFromTheCacheNextTime) {
  Serve(R"(["a.zip", "b.zip"])", {{"a.zip", WriteLuaTemplate({{"item", "return 'a'", true}})},
                                  {"b.zip", WriteLuaTemplate({{"hero", "return 'b'", false}})}});
  ServeRule failTwice;
  // The first two requests for b.zip fail and the third succeeds, so the server sees three
  // requests for one file.
  failTwice.failFirst = 2;
  server->SetRule("/temp/b.zip", failTwice);
  ServeRule failOnce;
  failOnce.failFirst = 1;
  server->SetRule("/temp/temp_md5_zip_1.json", failOnce);

  int calls = 0;
  auto bundle = LoadTemplates(&calls);
  // One repeat for the list plus two for b.zip makes three; a.zip succeeds the first time and adds
  // none.
  EXPECT_EQ(RepeatRequest::Repeats(), 3) << "the list once, b.zip twice";
  ASSERT_EQ(bundle->templates->size(), 2u);
  // The zip holds "item" alone; the bundle finds it under the config/template prefix.
  EXPECT_EQ(bundle->Find("config/template/item"), "return 'a'");
  EXPECT_EQ(bundle->Find("config/template/hero"), "return 'b'");
  EXPECT_TRUE(fs::is_regular_file(Cached("a.zip")));
  EXPECT_TRUE(fs::is_regular_file(Cached("b.zip")));
  // No half-written download may stay beside the finished file, where a later start could trip
  // over it.
  EXPECT_FALSE(fs::exists(Cached("b.zip.tmp")));
  EXPECT_TRUE(LuaFileLoader::Instance().m_Requests.empty());
  // Further frames give a wrongly repeated callback the chance to show up in the count.
  for (int i = 0; i < 5; ++i) engine::Player::Frame();
  EXPECT_EQ(calls, 1);
  const auto served = server->Served();
  ASSERT_FALSE(served.empty());
  // The list has to come first because it names the zips. The recorded path leaves out the query.
  EXPECT_EQ(served.front().path, "/temp/temp_md5_zip_1.json");

  // The next start asks for the list again but takes the zips from the cache.
  calls = 0;
  bundle = LoadTemplates(&calls);
  EXPECT_EQ(calls, 1);
  // Two requests in the first run, one failed and one good, plus one now. The zip counts below are
  // unchanged from the first run, which proves the cache was used.
  EXPECT_EQ(server->RequestsFor("/temp/temp_md5_zip_1.json"), 3);
  EXPECT_EQ(server->RequestsFor("/temp/a.zip"), 1);
  EXPECT_EQ(server->RequestsFor("/temp/b.zip"), 3);
  EXPECT_EQ(bundle->Find("config/template/hero"), "return 'b'");
}

TEST_F(LuaFileLoaderTest, UnusableCachedTemplatesAreDroppedAndFetchedAgain) {
  const std::string good = WriteLuaTemplate({{"item", "return 'fresh'", true}});
  Serve(R"(["broken.zip", "folder.zip", "badpack.zip"])",
        {{"broken.zip", good}, {"folder.zip", good}, {"badpack.zip", Zip({{"p", "\x05\x00"}})}});
  // Planted before the first load, so the loader finds a cache entry that opens as a file but does
  // not unpack.
  dir.Write("persist/temp/broken.zip", "not a zip at all");
  fs::create_directories(Cached("folder.zip"));  // cannot be read as a file

  int calls = 0;
  auto bundle = LoadTemplates(&calls);
  EXPECT_EQ(calls, 1);
  // The unreadable cache entry is replaced at once; the damaged zip is only dropped.
  EXPECT_TRUE(LogHas("Error reading cached file"));
  // A read failure shows up while the loader is still collecting files, so it can download the zip
  // in the same run. Damage inside a readable zip is found on unpacking, which is why broken.zip
  // sees no request until the next start.
  EXPECT_EQ(server->RequestsFor("/temp/folder.zip"), 1);
  EXPECT_TRUE(fs::is_regular_file(Cached("folder.zip")));
  EXPECT_TRUE(LogHas("Zip 解压失败"));
  EXPECT_EQ(server->RequestsFor("/temp/broken.zip"), 0);
  EXPECT_FALSE(fs::exists(Cached("broken.zip")));
  // A zip whose pack does not read gives no pack and leaves the cache too.
  EXPECT_TRUE(LogHas("Lua template badpack.zip cannot be read"));
  EXPECT_FALSE(fs::exists(Cached("badpack.zip")));
  EXPECT_TRUE(HasPack(*bundle, "folder.zip"));
  EXPECT_FALSE(HasPack(*bundle, "broken.zip"));

  // The counter must go back to zero, otherwise the wait in LoadTemplates would end after its
  // first frame.
  calls = 0;
  bundle = LoadTemplates(&calls);
  EXPECT_EQ(server->RequestsFor("/temp/broken.zip"), 1);
  // Still one request in total: the copy fetched in the first run replaced the folder and is now
  // read from the cache.
  EXPECT_EQ(server->RequestsFor("/temp/folder.zip"), 1);
  EXPECT_TRUE(HasPack(*bundle, "broken.zip"));
  EXPECT_EQ(bundle->Find("config/template/item"), "return 'fresh'");
}

TEST_F(LuaFileLoaderTest, ListedNamesStayInsideTheCacheAndAnEmptyListCompletesAtOnce) {
  const std::string zip = WriteLuaTemplate({{"item", "return 1", true}});
  // Placed where "/temp/../escape.zip" would lead, so a request for it would succeed. Zero
  // requests therefore means the name was turned down before going to the network.
  dir.Write("server/escape.zip", zip);
  Serve(R"(["../escape.zip", "ok.zip", "/abs.zip", "ok.zip", "a\\..\\..\\x.zip"])", {{"ok.zip", zip}});

  int calls = 0;
  auto bundle = LoadTemplates(&calls);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server->RequestsFor("/temp/ok.zip"), 1) << "a name listed twice is fetched once";
  EXPECT_EQ(server->RequestsFor("/escape.zip"), 0);
  EXPECT_FALSE(fs::exists(dir / "persist/escape.zip"));
  EXPECT_TRUE(LogHas("refused Lua template name '../escape.zip'"));
  EXPECT_TRUE(LogHas("refused Lua template name '/abs.zip'"));
  // Five names are listed, but just ok.zip yields a template, and its second mention adds no
  // second pack.
  EXPECT_EQ(bundle->templates->size(), 1u);

  // The server is still running and hands out the rewritten list on the next request. With no zips
  // to wait for, the callback must still come, or the start would hang.
  dir.Write("server/temp/temp_md5_zip_1.json", "[]");
  calls = 0;
  bundle = LoadTemplates(&calls);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(bundle->templates->empty());
}

TEST_F(LuaFileLoaderTest, ProgressFollowsTheZipsInFlight) {
  std::vector<morvane::tools::LuaPackEntry> entries;
  // Appended: GCC 12 takes a string + a temporary string for an overlapping copy (-Wrestrict).
  for (int i = 0; i < 400; ++i)
    entries.push_back({std::string("m").append(std::to_string(i)), std::string(300, 'a' + i % 26), false});
  // 400 entries of 300 characters each give a body large enough to be stopped halfway. The
  // contents are not valid Lua, which does not matter since none of them is run.
  const std::string zip = Zip({{"pack", WriteLuaPack(entries)}});
  Serve(R"(["big.zip"])", {{"big.zip", zip}});
  ServeRule hold;
  // The server sends half the zip and then waits, so progress can pass 0.3 but cannot reach 1
  // until the rest is released.
  hold.holdAfter = static_cast<int64_t>(zip.size() / 2);
  server->SetRule("/temp/big.zip", hold);

  LuaFileLoader& loader = LuaFileLoader::Instance();
  loader.bundle = std::make_shared<LuaBundle>();
  bool done = false;
  EXPECT_EQ(loader.Prgreass(), 0.0f);
  loader.LoadTemps([&] { done = true; });
  ASSERT_TRUE(morvane::test::WaitFor([&] {
    engine::Player::Frame();
    return loader.Prgreass() > 0.3f;
  }));
  EXPECT_LT(loader.Prgreass(), 1.0f);
  EXPECT_FALSE(done);
  // Has to come before the next wait, since the download cannot finish while the server holds the
  // second half.
  server->ReleaseHeld();
  ASSERT_TRUE(morvane::test::WaitFor([&] {
    engine::Player::Frame();
    return done;
  }));
  // Progress covers running downloads, so it drops back to zero once they are done instead of
  // resting at one.
  EXPECT_EQ(loader.Prgreass(), 0.0f);
  EXPECT_EQ(loader.bundle->templates->at(0).dics.size(), entries.size());
}

TEST_F(LuaFileLoaderTest, DecompressGivesTheFirstEntryOrLogsWhy) {
  // A null error means the log is not looked at for that case; the others expect no result
  // together with the given text.
  struct Case {
    std::string zip;
    std::optional<std::string> expected;
    const char* error;
  };
  const Case cases[] = {
      {Zip({{"one", "first"}, {"two", "second"}}), "first", nullptr},
      {Zip({}), std::nullopt, "Zip 文件中没有条目"},
      {"PK\x03\x04 not really", std::nullopt, "Zip 解压失败: "},
      {"", std::nullopt, "Zip 解压失败: "},
  };
  for (const auto& c : cases) {
    // The last two cases expect the same text, so without this the message of one would satisfy
    // the other.
    Log::Clear();
    EXPECT_EQ(LuaFileLoader::Decompress(c.zip), c.expected);
    if (c.error) {
      EXPECT_TRUE(LogHas(c.error)) << c.error;
    }
  }
}

TEST_F(LuaFileLoaderTest, ListNameDependsOnTheBuild) {
  // rfind with position 0 gives 0 exactly when the string starts with the prefix. The value after
  // "?r=" is left open.
  EXPECT_EQ(LuaFileLoader::ListName().rfind("temp_md5_zip_1.json?r=", 0), 0u);
  LocalSetting::IsChannel = true;
  LocalSetting::tempVersion = 7;
  // A channel build with version 7 asks for a plain name without a query. Version 1 keeps the
  // query even in a channel build, as the last check shows.
  EXPECT_EQ(LuaFileLoader::ListName(), "temp_md5_zip_7.json");
  LocalSetting::tempVersion = 1;
  EXPECT_EQ(LuaFileLoader::ListName().rfind("temp_md5_zip_1.json?r=", 0), 0u);
}

}  // namespace
