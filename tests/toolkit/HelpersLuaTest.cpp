/*
 * Exercises the file, text, texture and emoji helpers that scripts find under Game, and the
 * ByteHelp decoding called from C++. The application's persistent and package folders are pointed
 * into a temporary directory, so file calls run against real files without touching anything else.
 * Scripts get these paths as globals and leave results in globals, which the tests read back by
 * type. Failures are compared as the text of the Lua error. The application state is shared by the
 * whole process, so it is saved first and put back after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaState.h"
#include "tests/support/TempDir.h"
#include "tools/content/BundleWriter.h"
#include "toolkit/ByteHelp.h"
#include "toolkit/FileUtils.h"
#include "toolkit/Toolkit_lua.h"

namespace fs = std::filesystem;
using engine::lua::LuaError;

namespace {

class HelpersFromScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    // Has to come before the paths below are replaced, or TearDown would restore the temporary
    // ones.
    saved = engine::Application::State();
    fs::create_directories(persistent());
    fs::create_directories(package());
    engine::Application::State().persistentDataPath = persistent();
    engine::Application::State().streamingAssetsPath = package();
    Game::OpenToolkitHelpers(state);
    state.SetGlobal("persistent", persistent());
    state.SetGlobal("package", package());
    // Belongs to neither application folder, so file calls on it should be refused.
    state.SetGlobal("outside", (dir / "outside").string());
  }
  void TearDown() override {
    engine::Application::State() = saved;
    engine::AssetBundle::Reset();
    engine::Player::Reset();
    engine::Log::Reset();
  }
  std::string persistent() const { return (dir / "persistent").string(); }
  std::string package() const { return (dir / "package").string(); }

  // The script's error message (empty when the script ran through).
  std::string RunError(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      return e.what();
    }
    return {};
  }
  // A failure is recorded with the script's text but does not stop the test, so later checks may
  // then read globals that were never set.
  void Run(const std::string& text) {
    const std::string error = RunError(text);
    EXPECT_EQ(error, "") << text;
  }
  template <class T>
  T Global(const char* name) {
    return state.Globals().Get<T>(std::string(name));
  }

  // Declared ahead of the Lua state and therefore destroyed after it, since members go in reverse
  // order.
  morvane::test::TempDir dir;
  engine::ApplicationState saved;
  engine::lua::LuaState state;
};

TEST_F(HelpersFromScripts, WritesCreateFoldersAndDigestsMatch) {
  // Relative paths resolve below the persistent folder, so "a/b/c.bin" names the file first
  // written by its full path. The copy is taken before that file is overwritten and must keep the
  // old "abc". The new content holds a zero byte to show that data is not cut there.
  Run(R"(
    local F = Game.FileUtils
    F.WriteFileBytes(persistent .. "/a/b/c.bin", "abc")
    F.WriteFileBytes("rel/empty.bin", "")
    abc = F.md5file(persistent .. "/a/b/c.bin")
    empty = F.md5file("rel/empty.bin")
    F.CopyFile(persistent .. "/a/b/c.bin", persistent .. "/copy/c.bin")
    F.WriteFileBytes("a/b/c.bin", "new\0bytes")
    copied, replaced = F.ReadAll("copy/c.bin"), F.ReadAll(persistent .. "/a/b/c.bin")
    exists, missing = F.FileExists("copy/c.bin"), F.FileExists("copy/none.bin")
  )");
  EXPECT_EQ(Global<std::string>("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Global<std::string>("empty"), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Global<std::string>("copied"), "abc");
  // The length is given because a plain C string would end at the zero byte: 3 + 1 + 5 = 9 bytes.
  EXPECT_EQ(Global<std::string>("replaced"), std::string("new\0bytes", 9));
  EXPECT_TRUE(Global<bool>("exists"));
  EXPECT_FALSE(Global<bool>("missing"));
  // Only the targets themselves: no temporary files are left beside them.
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(persistent()))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), persistent()).string());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a/b/c.bin", "copy/c.bin", "rel/empty.bin"}));
}

TEST_F(HelpersFromScripts, PathsOutsideTheAppFoldersAreRefused) {
  dir.Write("outside/secret.txt", "secret");
  dir.Write("package/shipped.txt", "shipped");
  struct Case {
    std::string script;
    std::string message;  // part of the script error
  };
  // Reads are allowed in both application folders, writes only below the persistent one, so
  // writing to the shipped file fails although it can be read. A path with ".." is refused even
  // though it starts with an allowed folder. md5file puts its own prefix before the reason, for
  // refused and for absent files alike.
  for (const auto& c : {
           Case{"Game.FileUtils.ReadAll(outside .. '/secret.txt')", "outside/secret.txt"},
           Case{"Game.FileUtils.ReadAllText('/etc/hostname')", "/etc/hostname"},
           Case{"Game.FileUtils.WriteFileBytes(persistent .. '/../x', 'x')", "\"..\""},
           Case{"Game.FileUtils.WriteFileBytes(package .. '/shipped.txt', 'x')", "writes stay below persistent"},
           Case{"Game.FileUtils.CopyFile(outside .. '/secret.txt', 'stolen.txt')", "outside/secret.txt"},
           Case{"Game.FileUtils.CopyFile('none.txt', 'b.txt')", "none.txt"},
           Case{"Game.FileUtils.md5file(outside .. '/secret.txt')", "md5file() fail, error:refused path"},
           Case{"Game.FileUtils.md5file('none.bin')", "md5file() fail, error:"},
       }) {
    const std::string error = RunError(c.script);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.script << ": " << error;
  }
  // A refused or failed call must leave nothing behind: neither copy may create its target before
  // its source has been accepted and found.
  EXPECT_FALSE(fs::exists(dir / "x"));
  EXPECT_FALSE(fs::exists(dir / "persistent/stolen.txt"));
  EXPECT_FALSE(fs::exists(dir / "persistent/b.txt"));
  EXPECT_EQ(dir.Read("package/shipped.txt"), "shipped");
  // FileExists answers false for a path outside the folders instead of raising an error, although
  // the file is there.
  Run(R"(
    shipped = Game.FileUtils.ReadAll(package .. "/shipped.txt")
    seen = Game.FileUtils.FileExists(outside .. "/secret.txt")
  )");
  EXPECT_EQ(Global<std::string>("shipped"), "shipped");
  EXPECT_FALSE(Global<bool>("seen"));
}

TEST_F(HelpersFromScripts, TextIsDecodedByItsByteOrderMarkAndSplitIntoLines) {
  using namespace std::string_literals;
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
  };
  // The UTF-32 little endian mark begins with the same FF FE as the UTF-16 one, so the longer mark
  // has to be tried first. In UTF-16 the pair D83D DE00 joins into 1F600. A lone surrogate, a
  // left-over odd byte and the value 110000, above the last code point 10FFFF, each become one
  // replacement character. The s suffix keeps the zero bytes inside the literals.
  for (const auto& c : {
           Case{"plain", "a\xC3\xA9", "a\xC3\xA9"},
           Case{"utf8 mark", "\xEF\xBB\xBFx", "x"},
           Case{"invalid utf8", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
           Case{"utf16le", "\xFF\xFE" "A\0\x3D\xD8\x00\xDE"s, "A\xF0\x9F\x98\x80"},
           Case{"utf16be", "\xFE\xFF\0A\xD8\x3D\xDE\x00"s, "A\xF0\x9F\x98\x80"},
           Case{"utf16 lone surrogate and odd byte", "\xFF\xFE\x00\xDC" "B"s, "\xEF\xBF\xBD\xEF\xBF\xBD"},
           Case{"utf32le", "\xFF\xFE\0\0\x00\xF6\x01\0"s, "\xF0\x9F\x98\x80"},
           Case{"utf32be", "\0\0\xFE\xFF\0\0\0A\0\x11\0\0"s, "A\xEF\xBF\xBD"},
       }) {
    EXPECT_EQ(Game::FileUtils::DecodeText(c.bytes), c.text) << c.label;
  }
  // All three line endings count, and CR LF counts once. The last CR LF closes the empty fifth
  // line and does not open a sixth.
  dir.Write("persistent/lines.txt", "one\r\ntwo\nthree\rfour\r\n\r\n");
  Run(R"(
    lines = Game.FileUtils.ReadAllLines("lines.txt")
  )");
  EXPECT_EQ(Global<std::vector<std::string>>("lines"),
            (std::vector<std::string>{"one", "two", "three", "four", ""}));
  EXPECT_TRUE(Game::FileUtils::SplitLines("").empty());
  EXPECT_EQ(Game::FileUtils::SplitLines("x"), std::vector<std::string>{"x"});
}

TEST_F(HelpersFromScripts, CutTextureTakesTheTopLeftBlockOfABundleTexture) {
  // Each pixel holds its own column and row (rows from the bottom).
  std::vector<uint8_t> pixels;
  // Column and row are stored in red and green, so each pixel of the cut tells where it came from.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      pixels.insert(pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
  morvane::tools::BundleWriter w("ui/atlas.ab");
  w.AddAsset("assets/ui/atlas.png", w.AddTexture("assets/ui/atlas.png", 64, 64, pixels));
  w.Write(dir / "atlas.ab");
  auto* bundle = engine::AssetBundle::LoadFromFile((dir / "atlas.ab").string());
  ASSERT_NE(bundle, nullptr);
  auto* source = bundle->LoadAsset<engine::Texture2D>("atlas");
  ASSERT_NE(source, nullptr);
  state.SetGlobal("tex", source);
  Run("cut = Game.TextureCutUtils.CutTexture(tex, 0, 0, 16, 16)");
  auto* cut = Global<engine::Texture2D*>("cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->width(), 16);
  EXPECT_EQ(cut->height(), 16);
  EXPECT_EQ(cut->format(), engine::TextureFormat::RGBA32);
  // The cut carries a full mip chain of its own size, not the chain of its source.
  EXPECT_EQ(cut->mipmapCount(), engine::FullMipCount(16, 16));
  EXPECT_GT(cut->applyCount(), 0);
  // The block is addressed from the top but pixel rows count from the bottom. Taking 16 rows at
  // offset 0 of 64 starts at source row 64 - 0 - 16 = 48, so row y of the cut is row 48 + y of the
  // source.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(cut->GetPixel32(x, y), (engine::Color32Bytes{static_cast<uint8_t>(x), static_cast<uint8_t>(48 + y), 7, 255}))
          << x << "," << y;

  // Blocks that do not lie inside the source, and an unreadable source, are script errors.
  for (const char* args : {"60, 0, 16, 16", "-1, 0, 16, 16", "0, 50, 16, 16", "0, 0, 0.5, 16", "0, 0, 65, 1",
                           "0, 0, 1e30, 1", "0, 0, 0/0, 1"}) {
    // The blocks overrun the edge (60 + 16 = 76 and 50 + 16 = 66, both over 64), start below 0,
    // are less than a pixel wide or are wider than the source. 1e30 fits no int, and 0/0 is NaN,
    // for which every ordered comparison is false, so a check for "too large" alone would let it
    // through.
    EXPECT_NE(RunError(std::string("Game.TextureCutUtils.CutTexture(tex, ") + args + ")").find("CutTexture"),
              std::string::npos)
        << args;
  }
  // The same texture served a valid cut above, so the missing read access is what makes this call
  // fail.
  source->setReadable(false);
  EXPECT_NE(RunError("Game.TextureCutUtils.CutTexture(tex, 0, 0, 1, 1)").find("not readable"), std::string::npos);
  EXPECT_NE(RunError("Game.TextureCutUtils.CutTexture(nil, 0, 0, 1, 1)"), "");
}

TEST_F(HelpersFromScripts, EmojiTableAndCodePoints) {
  // Codes are hexadecimal in either case and pair with the urls by position. The repeated 1f600
  // keeps its first url "a", and a url without a code is ignored.
  Run(R"(
    local E = Game.ChatEmojiHelp
    local dic = E.GetEmojiDic("1f600,1f600,263A", "a,b,c,unused", 20, 24)
    url, w, h, smile = dic[0x1F600].url, dic[0x1F600].width, dic[0x1F600].height, dic[0x263A].url
    grin = E.GetEmojiUnicode("1f600")
    e = E.GetEmojiUnicode("E9")
  )");
  EXPECT_EQ(Global<std::string>("url"), "a");
  EXPECT_EQ(Global<int>("w"), 20);
  EXPECT_EQ(Global<int>("h"), 24);
  EXPECT_EQ(Global<std::string>("smile"), "c");
  EXPECT_EQ(Global<std::string>("grin"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Global<std::string>("e"), "\xC3\xA9");
  // The table fails on fewer urls than codes, on text that is not hexadecimal, on an empty entry
  // and on nine digits, which is more than 32 bits hold. A single code point fails for a
  // surrogate, above 10FFFF, with a sign and when empty.
  for (const char* call : {"GetEmojiDic('1f600,2', 'a', 1, 1)", "GetEmojiDic('1f600,zz', 'a,b', 1, 1)",
                           "GetEmojiDic('1,,2', 'a,b,c', 1, 1)", "GetEmojiDic('123456789', 'a', 1, 1)",
                           "GetEmojiUnicode('d800')", "GetEmojiUnicode('110000')", "GetEmojiUnicode('-1')",
                           "GetEmojiUnicode('')"}) {
    EXPECT_NE(RunError(std::string("Game.ChatEmojiHelp.") + call), "") << call;
  }
}

TEST(ByteHelp, ReadsTheCodeAndTheTextAfterTheHeader) {
  // Set to values the call must overwrite, so a result that was never written shows up.
  int code = -1;
  std::string msg = "old";
  const uint8_t four[] = {0x01, 0x02, 0x00, 0x00};
  EXPECT_TRUE(Game::ByteHelp::ByteArr2String(four, code, msg));
  // The code is the first two bytes, high byte first: 1 x 256 + 2 = 258. Text starts at the fifth
  // byte, so four bytes give an empty message.
  EXPECT_EQ(code, 258);
  EXPECT_EQ(msg, "");
  const uint8_t text[] = {0xFF, 0x00, 9, 9, 'h', 'i', 0xFF};
  EXPECT_TRUE(Game::ByteHelp::ByteArr2String(text, code, msg));
  EXPECT_EQ(code, 0xFF00);
  // The two 9s fill the rest of the header and are skipped; the final FF is not valid UTF-8 and
  // becomes the replacement character.
  EXPECT_EQ(msg, "hi\xEF\xBF\xBD");
  const uint8_t one[] = {0x01};
  EXPECT_FALSE(Game::ByteHelp::ByteArr2String(one, code, msg));
  // On input too short for a code, the 0xFF00 of the previous call is replaced by 0.
  EXPECT_EQ(code, 0);
  using namespace std::string_literals;
  // This form has no header: each byte becomes the character of the same number, so FF turns into
  // U+00FF (two bytes in UTF-8) and the zero byte stays.
  EXPECT_EQ(Game::ByteHelp::unSafebyteArr2String(text), "\xC3\xBF\x00\t\thi\xC3\xBF"s);
}

}  // namespace
