/*
 * Checks where script text comes from and how a running client uses it. A ResourceLoader object is
 * the current loader while it exists, and the one used here falls back to the runtime's file
 * search under the folders a test added. The loader tests ask through ReadFile, require, loadfile
 * and DoFile; the client tests add a component that runs Main.lua and passes engine events on to
 * script globals. Search paths, the log and the recorded calls outlast a single test, so the
 * fixtures reset them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ResourceLoader.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Serves each of its chunks once, then leaves the name to the runtime's own loader.
class OnceLoader : public ResourceLoader {
 public:
  std::optional<Chunk> ReadFile(const std::string& fileName) override {
    asked.push_back(fileName);
    auto it = chunks.find(fileName);
    if (it == chunks.end()) return ResourceLoader::ReadFile(fileName);
    // The text is moved out first, because erase destroys the entry it lives in.
    Chunk bytes = std::move(it->second);
    chunks.erase(it);
    return bytes;
  }
  std::map<std::string, std::string> chunks;
  std::vector<std::string> asked;
};

class LuaLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    ResourceLoader::Reset();
    dir.Write("scripts/ui/login.lua", "return 'file'");
    dir.Write("scripts/Main.lua", "ran = (ran or 0) + 1");
    // Lies beside the search folder and not in it, so no name may reach it.
    dir.Write("secret.lua", "return 'outside'");
    ResourceLoader::AddSearchPath((dir / "scripts").string());
  }
  void TearDown() override {
    ResourceLoader::Reset();
    Log::Reset();
  }
  // Turns the value into text, so a missing value reads as "nil", and overwrites the global result
  // on the way.
  std::string Eval(LuaState& state, const std::string& expr) {
    state.Run("result = tostring(" + expr + ")");
    return state.Globals().Get<std::string>("result");
  }

  morvane::test::TempDir dir;
};

TEST_F(LuaLoader, RuntimeLoaderStaysInsideItsFolders) {
  // The link sits inside the folder but leads to a file outside it, so it has to be refused
  // although its own path looks proper.
  std::filesystem::create_symlink(dir / "secret.lua", dir / "scripts/link.lua");
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {
      {"ui/login", true},   {"ui/login.lua", true}, {"./ui//login", true}, {"ui/missing", false},
      {"../secret", false}, {"/etc/passwd", false}, {"ui\\login", false},  {"c:ui/login", false},
      {"link", false},      {"", false},
  };
  auto& loader = ResourceLoader::Current();
  for (const auto& c : cases) {
    auto bytes = loader.ReadFile(c.name);
    EXPECT_EQ(bytes.has_value(), c.found) << c.name;
    if (c.found && bytes) {
      EXPECT_EQ(*bytes, "return 'file'") << c.name;
    }
  }
  // Seven names are not found, but ui/missing is a proper name with no file behind it, which
  // leaves six refusals.
  EXPECT_EQ(Log::Count(LogType::Error), 6u) << "every refused name is logged";
}

TEST_F(LuaLoader, RequireAsksTheCurrentLoaderThenTheRuntimeLoader) {
  LuaState state;
  {
    // Becomes the current loader on construction and stops being it at the end of the block.
    OnceLoader loader;
    EXPECT_EQ(&ResourceLoader::Current(), &loader);
    loader.chunks["ui/login"] = "return 'packed'";
    EXPECT_EQ(Eval(state, "require('ui.login')"), "packed");
    // A module loads once; asked again, the loader has no chunk left and the file answers.
    state.Run("package.loaded['ui.login'] = nil");
    EXPECT_EQ(Eval(state, "require('ui/login.lua')"), "file");
    // Dots became slashes and the .lua ending was dropped, so both requests reached the loader as
    // ui/login.
    EXPECT_EQ(loader.asked, (std::vector<std::string>{"ui/login", "ui/login"}));

    state.Run("ok, message = pcall(require, 'ui.nothing')");
    EXPECT_FALSE(state.Globals().Get<bool>("ok"));
    EXPECT_NE(state.Globals().Get<std::string>("message").find("no chunk 'ui/nothing'"), std::string::npos);

    // Syntax errors name the chunk.
    loader.chunks["broken"] = "return (";
    state.Run("ok, message = pcall(require, 'broken')");
    EXPECT_NE(state.Globals().Get<std::string>("message").find("broken"), std::string::npos);
  }
  EXPECT_EQ(dynamic_cast<OnceLoader*>(&ResourceLoader::Current()), nullptr) << "the runtime's own again";
  // Main.lua returns nothing, so the expression falls through to ran, which is 1 after the first
  // run.
  EXPECT_EQ(Eval(state, "dofile('Main.lua') or ran"), "1");
}

TEST_F(LuaLoader, ChunksLoadOnlyAsTextThroughTheLoader) {
  LuaState state;
  OnceLoader loader;
  // string.dump gives a compiled function, which require must refuse even though the loader hands
  // it over.
  state.Run("bytecode = string.dump(function() return 1 end)");
  loader.chunks["compiled"] = state.Globals().Get<std::string>("bytecode");
  state.Run("ok, message = pcall(require, 'compiled')");
  EXPECT_FALSE(state.Globals().Get<bool>("ok"));
  EXPECT_NE(state.Globals().Get<std::string>("message").find("binary"), std::string::npos);

  loader.chunks["env"] = "return value";
  // The third argument becomes the chunk's globals, so value is read from that table.
  EXPECT_EQ(Eval(state, "loadfile('env', 't', {value = 'from env'})()"), "from env");
  EXPECT_EQ(Eval(state, "select(2, loadfile('gone'))"), "no chunk 'gone' from the file loader");
  EXPECT_EQ(Eval(state, "package.loadlib"), "nil");

  EXPECT_TRUE(state.DoFile("Main.lua"));
  EXPECT_FALSE(state.DoFile("Other.lua"));
  EXPECT_TRUE(Log::Contains("cannot open Other.lua"));
}

class Recorder {
 public:
  static inline std::vector<std::string> calls;
};

class LuaClientTest : public LuaLoader {
 protected:
  // The order matters: files, search path and opener must be in place before a client is made,
  // because a client runs Main as soon as it is added, and Main calls Record.
  void SetUp() override {
    LuaLoader::SetUp();
    Player::Reset();
    Recorder::calls.clear();
    LuaClient::Reset();
    LuaClient::AddOpener([](LuaState& s) {
      s.Function("Record", [](std::string what) { Recorder::calls.push_back(std::move(what)); });
      s.Function("DestroyClient", [] { Object::DestroyImmediate(LuaClient::Instance()->gameObject()); });
    });
  }
  void TearDown() override {
    Player::Reset();
    LuaClient::Reset();
    LuaLoader::TearDown();
  }
};

TEST_F(LuaClientTest, RunsMainAndCallsTheScriptGlobals) {
  dir.Write("scripts/Main.lua", R"(
    function Main() Record("main") end
    function OnLevelWasLoaded(level) Record("level " .. level) end
    function OnApplicationQuit() Record("quit") end
  )");
  SceneManager::RegisterBuilder("next", [](const Scene&) {});
  auto* go = GameObject::Create("boot");
  // Keeps the client alive through the scene change, so that it can still report the level.
  GameObject::DontDestroyOnLoad(go);
  auto* client = go->AddComponent<LuaClient>();
  EXPECT_EQ(LuaClient::Instance(), client);
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"main"}));
  EXPECT_TRUE(client->luaState()->DoString("Record('hot fix')"));

  SceneManager::LoadScene("next");
  Player::Frame();
  // Called by hand on top of the scene change, which is why level 0 is recorded twice.
  client->OnLevelLoaded(0);
  Player::Quit();
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"main", "hot fix", "level 0", "level 0", "quit"}));
  EXPECT_EQ(LuaClient::Instance(), nullptr);
  EXPECT_EQ(Log::Count(LogType::Error), 0u);
}

TEST_F(LuaClientTest, SurvivesBeingDestroyedFromItsOwnScript) {
  // The script destroys the component whose state it is running in. The recorded "after" proves
  // that the state stays open until Main has finished, although the instance is gone by the time
  // AddComponent returns.
  dir.Write("scripts/Main.lua", R"(
    function Main()
      DestroyClient()
      Record("after")
    end
  )");
  GameObject::Create("boot")->AddComponent<LuaClient>();
  EXPECT_EQ(LuaClient::Instance(), nullptr);
  EXPECT_EQ(Recorder::calls, (std::vector<std::string>{"after"}));
  Player::Frame();  // the state closes here
}

TEST_F(LuaClientTest, MissingMainIsLogged) {
  std::filesystem::remove(dir / "scripts/Main.lua");
  auto* client = GameObject::Create("boot")->AddComponent<LuaClient>();
  EXPECT_NE(client->luaState(), nullptr);
  EXPECT_TRUE(Log::Contains("cannot open Main.lua"));
}

}  // namespace
