// Lua hot reload: the hot-fix module is loaded once when the console first sees the Lua client,
// and saved Lua files under the watched folder are collected by module name on the watcher's
// thread until the app quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "debugconsole/FileOperation.h"
#include "debugconsole/LuaFileWatcher.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ResourceLoader.h"
#include "tests/debugconsole/ConsoleHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace morvane::test {
namespace {

using NetLog::LuaFileWatcher;

// Counts entries that equal the text in full; an entry that merely contains it does not count.
std::size_t CountLines(engine::LogType type, const std::string& text) {
  const auto lines = engine::Log::Messages(type);
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
}

// The stream is a temporary, so the file is closed by the end of the statement. Saving again
// replaces the old text.
void Save(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The watcher and the Lua search paths are shared by the whole process and are not reset by
// ConsoleTest, so this fixture clears them as well.
class LuaHotReloadTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    LuaFileWatcher::ResetForTests();
  }
  void TearDown() override {
    LuaFileWatcher::ResetForTests();
    engine::lua::ResourceLoader::Reset();
    ConsoleTest::TearDown();
  }
};

// The name starts four characters after the beginning of the first "Lua", which skips the word and
// one separator. With no match the start is index 3, so "/srv/x.lua" gives "v/x". Each ".lua" is
// then cut out wherever it stands, which turns "b.luac" into "bc". Backslashes become dots, while
// forward slashes stay.
TEST(LuaModuleName, FromTheFirstLuaOnDotsForBackslashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\Game\\Assets\\Code\\Lua\\ui\\login.lua", "ui.login"},
      {"/work/Assets/Code/Lua/ui/login.lua", "ui/login"},
      {"/work/Lua/ui/a.lua.lua", "ui/a"},
      {"/work/Lua/b.luac", "bc"},
      {"/srv/x.lua", "v/x"},  // no "Lua": from the fourth character
      {"ab", ""},
      {"/work/Lua", ""},  // the start lies past the end
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(LuaFileWatcher::ModuleName(path), name) << path;
}

TEST_F(LuaHotReloadTest, SavedLuaFilesAreCollectedUntilQuit) {
  TempDir dir;
  const auto luaRoot = dir.path() / "Assets" / "Code" / "Lua";
  std::filesystem::create_directories(luaRoot / "ui");
  TempDir scripts;
  // The module counts its own loads, so a second load would show as 2. It also defines the global
  // function hotfix, which the reload function needs.
  Save(scripts.path() / "hotfix" / "Hotfix.lua",
       "hotfix_loads = (hotfix_loads or 0) + 1\nfunction hotfix(names) return names end");
  engine::lua::ResourceLoader::AddSearchPath(scripts.str());

  ASSERT_TRUE(tool.Listen("127.0.0.1", 0, ConsoleKey));
  // Set up by hand because LuaHotFix and luaPath have to be in place before StartDebug, and
  // StartDevice has no parameters for them.
  runtime = engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
  runtime->setting.OpenDebug = true;
  runtime->setting.ServerIP = "127.0.0.1";
  runtime->setting.ServerPort = tool.Port();
  runtime->setting.ConnectionKey = ConsoleKey;
  runtime->setting.LuaHotFix = true;
  runtime->setting.luaPath = luaRoot.string();
  engine::Player::Frame();
  runtime->StartDebug();
  engine::Player::Frame();
  engine::Player::Frame();
  EXPECT_FALSE(LuaFileWatcher::Watching());  // no Lua client yet

  auto* client = engine::GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_NE(client->luaState(), nullptr);
  LuaFileLoader::Instance();
  ASSERT_TRUE(StepFramesUntil([] { return LuaFileWatcher::Watching(); }));
  // The extra frames give the console a chance to load the module again; the counter has to stay
  // at 1.
  for (int i = 0; i < 3; ++i) engine::Player::Frame();
  EXPECT_EQ(client->luaState()->Globals().Get<std::optional<int>>("hotfix_loads"), 1);
  EXPECT_EQ(CountLines(engine::LogType::Log, "create directory watcher"), 1u);
  EXPECT_TRUE(LuaFileWatcher::ReloadFunction().IsValid());
  // The hot-fix module goes through the same loader as other scripts, so its load is reported to
  // the tool too.
  ASSERT_TRUE(WaitMessages([](const tools::ToolMessage& m) {
    return m.header.DataType == 6 && m.header.CmdType == 132 && m.Text() == "hotfix/Hotfix";
  }));

  // Two saves of one file leave a single name, as the changes are kept in a set.
  Save(luaRoot / "ui" / "login.lua", "return 1");
  Save(luaRoot / "ui" / "login.lua", "return 2");
  Save(luaRoot / "ui" / "notes.txt", "not Lua");
  ASSERT_TRUE(WaitFor([] { return LuaFileWatcher::ChangedFiles().count("ui/login") == 1; }));
  // A folder made after the watch started is watched too; events arrive in order, so the text
  // file has been seen by the time its later neighbour is.
  std::filesystem::create_directories(luaRoot / "ui" / "later");
  // The save is repeated on each try because a new folder may not be watched yet when the first
  // write happens, and that write would then go unseen.
  ASSERT_TRUE(WaitFor([&] {
    Save(luaRoot / "ui" / "later" / "panel.lua", "return 3");
    return LuaFileWatcher::ChangedFiles().count("ui/later/panel") == 1;
  }));
  EXPECT_EQ(LuaFileWatcher::ChangedFiles(), (std::set<std::string>{"ui/later/panel", "ui/login"}));

  // The watch is over by the time Quit returns, so the save that follows is not collected.
  engine::Player::Quit();
  EXPECT_FALSE(LuaFileWatcher::Watching());
  Save(luaRoot / "ui" / "after.lua", "return 4");
  EXPECT_EQ(LuaFileWatcher::ChangedFiles().count("ui/after"), 0u);
}

TEST_F(LuaHotReloadTest, AMissingFolderIsLoggedAndNotWatchedAndASecondCreateReplacesTheFirst) {
  engine::lua::LuaState state;
  ASSERT_TRUE(state.DoString("function hotfix() end"));
  TempDir dir;
  // With a missing folder the creation line is still logged and the reload function is still set;
  // only the watching does not start.
  LuaFileWatcher::CreateLuaFileWatcher(state, (dir.path() / "missing").string());
  EXPECT_EQ(CountLines(engine::LogType::Log, "create directory watcher"), 1u);
  EXPECT_FALSE(LuaFileWatcher::Watching());
  EXPECT_TRUE(LuaFileWatcher::ReloadFunction().IsValid());

  // Both folders end in "Lua", so names are relative to them and two/Lua/new.lua becomes "new".
  const auto first = dir.path() / "one" / "Lua";
  const auto second = dir.path() / "two" / "Lua";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  LuaFileWatcher::CreateLuaFileWatcher(state, first.string());
  LuaFileWatcher::CreateLuaFileWatcher(state, second.string());
  ASSERT_TRUE(LuaFileWatcher::Watching());
  // Written before the new file, so a watch left over from the first call would have had time to
  // report it.
  Save(first / "old.lua", "");
  ASSERT_TRUE(WaitFor([&] {
    Save(second / "new.lua", "");
    return LuaFileWatcher::ChangedFiles().count("new") == 1;
  }));
  EXPECT_EQ(LuaFileWatcher::ChangedFiles().count("old"), 0u);
  LuaFileWatcher::Shutdown();
  EXPECT_FALSE(LuaFileWatcher::Watching());
}

TEST_F(LuaHotReloadTest, TheToolsReloadTextReplacesTheLoadedModule) {
  auto* client = engine::GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_NE(client->luaState(), nullptr);
  // Marks the module as loaded with a plain string. The new source returns a table, so the type
  // alone tells whether the reload took place.
  ASSERT_TRUE(client->luaState()->DoString("package.loaded['ui.login'] = 'old'"));
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 1));
  // The tool's name uses dots, unlike the watcher's slashes for the same kind of path, because it
  // has to match the package.loaded key set above. A file outside the root has no module name.
  EXPECT_EQ(tools::DebugTool::ModuleOfFile("/p/Lua", "/p/Lua/ui/login.lua"), "ui.login");
  EXPECT_EQ(tools::DebugTool::ModuleOfFile("/p/Lua", "/p/other/x.lua"), "");
  // A source holding closing brackets of its own, ending in one.
  const std::string source = "local t = {} t[1] = 'a]]b' return { text = t[1] .. ']' }";
  // Inside plain double brackets the source would end at its own "]]", so this also checks that
  // HotReloadText quotes it in a way that survives.
  ASSERT_TRUE(tool.SendText(3, tools::DebugTool::HotReloadText("ui.login", source)));
  auto globals = client->luaState()->Globals();
  // The text runs on a later frame, so the check is repeated from Lua until the entry has become a
  // table.
  ASSERT_TRUE(StepFramesUntil([&] {
    return client->luaState()->DoString("reload_seen = type(package.loaded['ui.login']) == 'table'") &&
           globals.Get<std::optional<bool>>("reload_seen") == true;
  }));
  ASSERT_TRUE(client->luaState()->DoString("reload_text = package.loaded['ui.login'].text"));
  EXPECT_EQ(globals.Get<std::optional<std::string>>("reload_text"), "a]]b]");
}

TEST(FileOperationTest, SafeReadAllBytes) {
  engine::Log::Reset();
  TempDir dir;
  // The explicit length keeps the zero byte; without it the string would stop after its first
  // character.
  const auto file = dir.Write("a.bin", std::string("\x01\x00\x02", 3));
  EXPECT_EQ(NetLog::FileOperation::SafeReadAllBytes(file.string()), (std::vector<uint8_t>{1, 0, 2}));
  EXPECT_EQ(NetLog::FileOperation::SafeReadAllBytes(""), std::nullopt);
  EXPECT_EQ(NetLog::FileOperation::SafeReadAllBytes((dir.path() / "none").string()), std::nullopt);
  // An empty path and a missing file give no result and no error entry. A path that exists but
  // cannot be read as a file, like the folder below, is logged.
  EXPECT_TRUE(engine::Log::Messages(engine::LogType::Error).empty());
  EXPECT_EQ(NetLog::FileOperation::SafeReadAllBytes(dir.str()), std::nullopt);
  EXPECT_EQ(CountLines(engine::LogType::Error, "SafeReadAllBytes failed! path = " + dir.str() + " with err = is a directory"),
            1u);
  engine::Log::Reset();
}

}  // namespace
}  // namespace morvane::test
