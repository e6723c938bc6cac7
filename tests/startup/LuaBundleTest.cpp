/*
 * Exercises the Lua bundle, which reads binary packs of named chunks and hands each chunk out
 * once. Packs come either from the content writer or from small helpers that build entries byte by
 * byte, so that lengths and counts can contradict the data. The tests feed them in through AddCode
 * or a coroutine and take chunks back with Find. The last test puts the bundle behind a script
 * loader and follows require through it to the ordinary files.
 */
#include <gtest/gtest.h>

#include <lz4.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ResourceLoader.h"
#include "framework/core/MacroDefinition.h"
#include "startup/lua/LuaBundle.h"
#include "tests/support/TempDir.h"
#include "tools/content/LuaPackWriter.h"

using morvane::tools::LuaPackEntry;
using morvane::tools::WriteLuaPack;

namespace {

// The tag makes the text differ between entries, so a chunk that holds a neighbour's bytes fails
// the comparison, while the repeated wording gives LZ4 something to compress.
std::string LuaText(const std::string& tag, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "local " + tag + std::to_string(i) + " = require('util').value(" + std::to_string(i) + ")\n";
  return s;
}

// Writes the lowest byte first. The cast to unsigned keeps the bit pattern of negative values, so
// -1 becomes four 0xff bytes.
void PutInt32(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
}

// One entry written by hand, for the layouts the writer never produces.
std::string RawEntry(const std::string& name, int32_t len, int32_t orilen, const std::string& payload) {
  // The name length occupies a single byte, which limits names to 255 bytes. Neither len nor
  // orilen is compared with the payload, so a test can state lengths that do not match it.
  std::string e(1, static_cast<char>(name.size()));
  e += name;
  PutInt32(e, len);
  PutInt32(e, orilen);
  return e + payload;
}

// The count is passed separately from the entries so that a pack can claim more than it holds, or
// a negative number.
std::string Pack(int32_t count, const std::vector<std::string>& entries) {
  std::string out;
  PutInt32(out, count);
  for (const auto& e : entries) out += e;
  return out;
}

class LuaBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::Reset();
    MacroDefinition::Reset();
  }
  void TearDown() override {
    engine::Log::Reset();
    MacroDefinition::Reset();
  }
};

TEST_F(LuaBundleTest, ReadsLz4AndRawEntriesAndServesEachOnce) {
  const std::string login = LuaText("login", 200);
  LuaBundle bundle;
  bundle.AddCode("abb0", WriteLuaPack({{"ui/login", login, true}, {"ui/raw", "hello", false}}) );
  // A len of 0 or less marks a raw entry whose payload is orilen bytes long. With a negative
  // orilen, as in the entry with the empty name, the chunk is empty.
  bundle.AddCode("abb1", Pack(4, {RawEntry("five", 0, 5, "12345"), RawEntry("negative", -3, 2, "ab"),
                                  RawEntry("empty", 0, 0, ""), RawEntry("", 0, -7, "")}));
  ASSERT_EQ(bundle.codes.size(), 2u);
  EXPECT_TRUE(bundle.templates && bundle.templates->empty());

  EXPECT_EQ(bundle.Find("UI/Login.lua"), login);
  EXPECT_EQ(bundle.Find("ui/login"), std::nullopt) << "a chunk is served once";
  EXPECT_EQ(bundle.Find("ui/raw"), "hello");
  EXPECT_EQ(bundle.Find("five"), "12345");
  EXPECT_EQ(bundle.Find("negative"), "ab");
  EXPECT_EQ(bundle.Find("empty"), "");
  EXPECT_EQ(bundle.Find(""), "");
  // Serving a chunk removes its entry, so both packs are empty once everything has been requested.
  EXPECT_EQ(bundle.codes[0].dics.size() + bundle.codes[1].dics.size(), 0u);
}

// Small chunks are cut from blocks shared with their neighbours; each must hold exactly its own
// bytes, across the end of a block and beside a chunk too large for one, and stay whole after
// its bundle is gone.
TEST_F(LuaBundleTest, ChunksSharingABlockHoldTheirOwnBytesAndOutliveTheBundle) {
  std::vector<LuaPackEntry> entries;
  size_t small = 0;
  // Adds chunks until their total exceeds two blocks, so they cannot all fit in two. The line
  // count varies from 600 to 970 to give the chunks uneven sizes.
  for (int i = 0; small <= 2 * LuaBundle::kChunkBlockBytes; ++i) {
    entries.push_back({"m" + std::to_string(i), LuaText("m" + std::to_string(i) + "_", 600 + 37 * (i % 11)), true});
    small += entries.back().chunk.size();
  }
  entries.push_back({"large", LuaText("large", 4000), true});
  ASSERT_GT(entries.back().chunk.size(), LuaBundle::kLargestBlockChunk);
  // A small chunk after the large one checks that sharing blocks still works once a chunk has been
  // stored by itself.
  entries.push_back({"tiny", "x", true});

  // Declared outside the inner scope so that the chunks are compared after the bundle has been
  // destroyed.
  std::vector<engine::lua::Chunk> served;
  {
    LuaBundle bundle;
    bundle.AddCode("abb0", WriteLuaPack(entries));
    for (const auto& e : entries) {
      auto chunk = bundle.Find(e.name);
      ASSERT_TRUE(chunk) << e.name;
      served.push_back(std::move(*chunk));
    }
  }
  ASSERT_EQ(served.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(served[i], entries[i].chunk) << entries[i].name;
}

TEST_F(LuaBundleTest, NamesAreNormalisedBeforeLookup) {
  struct Case {
    const char* request;
    const char* stored;
    bool found;
  };
  const Case cases[] = {
      {"UI/Login.lua", "ui/login", true},
      {"ui/login", "UI/Login", false},  // stored with capitals: never found
      {"Assets/Code/Script/Lua/ui/Login.lua", "ui/login", true},
      {"ui/login.luac", "ui/login.luac", true},  // ".lua" inside a name is kept
      {"ui.login", "ui/login", false},
      {"UI/École/ΑΒΓ/Д.lua", "ui/école/αβγ/д", true},  // lower-casing covers non-ASCII letters
      // The prefix is removed in one pass: the occurrence the removal forms is kept.
      {"Assets/Code/Assets/Code/Script/Lua/Script/Lua/x", "assets/code/script/lua/x", true},
  };
  for (const auto& c : cases) {
    LuaBundle bundle;
    bundle.AddCode("abb0", WriteLuaPack({{c.stored, "return 1", true}}));
    EXPECT_EQ(bundle.Find(c.request).has_value(), c.found) << c.request;
  }
  // Only the two requests that contain the long script prefix are logged, in their original
  // spelling, and they are still served. Requests that find nothing add no error.
  EXPECT_EQ(engine::Log::Messages(engine::LogType::Error),
            (std::vector<std::string>{"引用名称错误:Assets/Code/Script/Lua/ui/Login.lua",
                                      "引用名称错误:Assets/Code/Assets/Code/Script/Lua/Script/Lua/x"}));
}

// A pack named like temp_a.zip goes into templates, and its entry "item" answers requests for
// config/template/item. While templates exist, such requests never reach the code packs, and other
// names never reach the templates.
TEST_F(LuaBundleTest, TemplatesAreTheirOwnPacksUntilReleased) {
  LuaBundle bundle;
  bundle.AddCode("abb0", WriteLuaPack({{"config/template/item", "code", true}, {"first", "code 1", true}}));
  bundle.AddCode("abb1", WriteLuaPack({{"first", "code 2", true}}));
  bundle.AddCode("temp_a.zip", WriteLuaPack({{"item", "template", true}, {"first", "template first", true}}));
  ASSERT_EQ(bundle.templates->size(), 1u);

  EXPECT_EQ(bundle.Find("config/template/item"), "template");
  EXPECT_EQ(bundle.Find("config/template/item"), std::nullopt) << "not looked up in the code packs meanwhile";
  EXPECT_EQ(bundle.Find("first"), "code 1") << "packs are searched in the order they were added";
  EXPECT_EQ(bundle.Find("first"), "code 2");

  // Releasing the templates empties the optional itself. Template names then fall through to the
  // code packs, and adding another template pack is an error.
  bundle.ReleaseTmp();
  EXPECT_FALSE(bundle.templates.has_value());
  EXPECT_EQ(bundle.Find("config/template/item"), "code");
  EXPECT_THROW(bundle.AddCode("temp_b.zip", WriteLuaPack({{"x", "y", true}})), std::runtime_error);
}

TEST_F(LuaBundleTest, MalformedPacksRaiseAndKeepTheEntriesBefore) {
  const std::string text = LuaText("t", 50);
  const std::string good = WriteLuaPack({{"a", text, true}, {"b", "raw bytes", false}, {"c", text, true}});

  // Every truncation of a good pack raises.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    LuaBundle bundle;
    EXPECT_THROW(bundle.AddCode("abb0", std::string_view(good).substr(0, cut)), std::runtime_error) << cut;
  }

  // The buffer is first sized for the worst case and then cut to the length LZ4 reports, so
  // block.size() is the exact compressed length that the cases below falsify by one.
  std::string block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(text.size()))), '\0');
  block.resize(static_cast<size_t>(
      LZ4_compress_default(text.data(), block.data(), static_cast<int>(text.size()), static_cast<int>(block.size()))));
  const int32_t len = static_cast<int32_t>(block.size());
  const int32_t orilen = static_cast<int32_t>(text.size());
  const int32_t half = len / 2;
  // A match that reaches back before the start of the output.
  const std::string backwards("\x04\xff\xff", 3);

  // keptBefore is the number of entries ahead of the first fault in pack order. Entries after the
  // fault are not kept, even when they are well formed.
  struct Case {
    const char* what;
    std::string pack;
    size_t keptBefore;
  };
  const std::string ok = RawEntry("ok", 0, 2, "ok");
  // Hundreds of entries before the fault, all kept.
  std::vector<std::string> many{ok};
  for (int i = 1; i < 300; ++i) many.push_back(RawEntry("e" + std::to_string(i), 0, 1, "e"));
  many.push_back(RawEntry("x", len, orilen + 1, block));
  // In the "impossible ratio" case 4 compressed bytes claim to decode to 2147483647, far more than
  // LZ4 can expand them to. In the duplicate case the first "ok" stays and the second, holding
  // "z", raises.
  const Case cases[] = {
      {"negative count", Pack(-1, {}), 0},
      {"count beyond the entries", Pack(3, {ok}), 1},
      {"decodes to fewer bytes", Pack(2, {ok, RawEntry("x", len, orilen + 1, block)}), 1},
      {"decodes to more bytes", Pack(2, {ok, RawEntry("x", len, orilen - 1, block)}), 1},
      {"negative decoded length", Pack(2, {ok, RawEntry("x", len, -1, block)}), 1},
      {"impossible ratio", Pack(2, {ok, RawEntry("x", 4, INT32_MAX, "abcd")}), 1},
      {"block past the end", Pack(2, {ok, RawEntry("x", len + 1, orilen, block)}), 1},
      {"raw past the end", Pack(2, {ok, RawEntry("x", 0, 100, "short")}), 1},
      {"truncated block", Pack(2, {ok, RawEntry("x", half, orilen, block.substr(0, half))}), 1},
      {"match before the output", Pack(2, {ok, RawEntry("x", 3, 8, backwards)}), 1},
      {"duplicate name", Pack(3, {ok, RawEntry("ok", 0, 1, "z"), RawEntry("after", 0, 1, "y")}), 1},
      {"a bad block before good entries", Pack(3, {ok, RawEntry("x", len, orilen + 1, block), RawEntry("after", 0, 1, "y")}), 1},
      {"a header fault after a bad block", Pack(3, {ok, RawEntry("x", len, orilen - 1, block), RawEntry("y", 0, 9, "y")}), 1},
      {"a fault after hundreds of entries", Pack(301, many), 300},
  };
  for (const auto& c : cases) {
    LuaBundle bundle;
    EXPECT_THROW(bundle.AddCode("abb0", c.pack), std::runtime_error) << c.what;
    // The pack is listed in codes even when reading it raises, also for a negative count, where it
    // holds no entries.
    ASSERT_EQ(bundle.codes.size(), 1u) << c.what;
    EXPECT_EQ(bundle.codes[0].dics.size(), c.keptBefore) << c.what;
    if (c.keptBefore) {
      EXPECT_EQ(bundle.Find("ok"), "ok") << c.what;
    }
  }
}

TEST_F(LuaBundleTest, WriterRoundTripsThroughAFileAndRefusesLongNames) {
  morvane::test::TempDir dir;
  std::vector<LuaPackEntry> entries;
  // Every third entry is stored raw. For i = 0 the text has no lines, so an empty chunk makes the
  // round trip as well.
  for (int i = 0; i < 20; ++i) entries.push_back({"m/" + std::to_string(i), LuaText("v", i), i % 3 != 0});
  auto path = dir / "zip/abb0";
  morvane::tools::WriteLuaPackFile(path, entries);
  EXPECT_FALSE(std::filesystem::exists(dir / "zip/abb0.tmp"));

  LuaBundle bundle;
  bundle.AddCode("abb0", morvane::test::ReadFileBytes(path));
  for (const auto& e : entries) EXPECT_EQ(bundle.Find(e.name), e.chunk) << e.name;

  // 256 is the first length that no longer fits the one-byte name length.
  EXPECT_THROW(WriteLuaPack({{std::string(256, 'n'), "x", true}}), std::invalid_argument);
}

// Adds nothing to Behaviour; the test needs a component on which to start coroutines.
class Host : public engine::Behaviour {};

TEST_F(LuaBundleTest, ReadsATextAssetOverFrames) {
  // The fixture does not reset the player, so this test does so itself at both ends.
  engine::Player::Reset();
  std::vector<LuaPackEntry> entries;
  for (int i = 0; i < 7; ++i) entries.push_back({"m" + std::to_string(i), "return " + std::to_string(i), i % 2 == 0});
  auto* asset = engine::Object::New<engine::TextAsset>(WriteLuaPack(entries));
  asset->setName("abb2");
  auto* host = engine::GameObject::Create("host")->AddComponent<Host>();

  LuaBundle bundle;
  host->StartRoutine(bundle.ReadCoroutine(*asset, 3));
  // Taken before any frame has run: starting the routine already reads the first 3 entries, which
  // is why the expected list begins with 3 and not 0.
  std::vector<size_t> seen{bundle.codes.at(0).dics.size()};
  for (int frame = 0; frame < 3; ++frame) {
    engine::Player::Frame();
    seen.push_back(bundle.codes[0].dics.size());
  }
  EXPECT_EQ(seen, (std::vector<size_t>{3, 6, 7, 7})) << "3 per frame, then the remaining one at once";
  EXPECT_TRUE(bundle.done);
  EXPECT_EQ(bundle.Find("m6"), "return 6");
  // The limit is checked when ReadCoroutine is called, so the exception arrives without the
  // routine being started.
  EXPECT_THROW(bundle.ReadCoroutine(*asset, 0), std::invalid_argument);

  LuaBundle whole;
  whole.AddCode(*asset);
  EXPECT_EQ(whole.codes.at(0).dics.size(), 7u);

  // A bundle that goes away while its pack is being read is left alone.
  {
    // The routine has begun reading, 2 entries at a time, when the bundle is destroyed at the end
    // of this scope. The frames that follow resume it, and it must stop without an exception.
    auto gone = std::make_unique<LuaBundle>();
    host->StartRoutine(gone->ReadCoroutine(*asset, 2));
  }
  engine::Player::RunFrames(4);
  EXPECT_EQ(engine::Log::Count(engine::LogType::Exception), 0u);
  engine::Player::Reset();
}

// The chain the scripts see: the bundle first, then the runtime's own loader.
class BundleLoader : public engine::lua::ResourceLoader {
 public:
  explicit BundleLoader(LuaBundle& b) : bundle(b) {}
  std::optional<engine::lua::Chunk> ReadFile(const std::string& fileName) override {
    // Find gives a chunk up for good, so a second request for the same name goes on to the base
    // loader.
    if (auto chunk = bundle.Find(fileName)) return chunk;
    return ResourceLoader::ReadFile(fileName);
  }
  // Not owned: the bundle has to outlive the loader, which the test ensures by declaring it
  // outside the loader's scope.
  LuaBundle& bundle;
};

TEST_F(LuaBundleTest, ScriptsRequirePackedAndTemplateChunks) {
  morvane::test::TempDir dir;
  dir.Write("lua/ui/login.lua", "return 'from file'");
  // Search paths are static state, so they are cleared before this test adds its folder and again
  // at the end.
  engine::lua::ResourceLoader::Reset();
  engine::lua::ResourceLoader::AddSearchPath((dir / "lua").string());

  LuaBundle bundle;
  bundle.AddCode("abb0", WriteLuaPack({{"ui/login", "return 'packed ' .. require('util').name", true},
                                       {"util", "return {name = 'util'}", false}}));
  bundle.AddCode("temp_1.zip", WriteLuaPack({{"item", "return {sword = 3}", true}}));
  {
    // The loader is not passed to the state, so constructing it has to be enough for require to
    // reach it.
    BundleLoader loader(bundle);
    engine::lua::LuaState state;
    // Find does not turn dots into slashes, so "ui.login" has to be converted to a path before it
    // reaches the bundle. Lua keeps loaded modules in package.loaded; clearing the entry ensures
    // that the next require asks the loaders again.
    state.Run(R"(
      login = require("ui.login")
      sword = require("config.template.item").sword
      package.loaded["ui.login"] = nil
      again = require("ui/login.lua")
    )");
    auto g = state.Globals();
    EXPECT_EQ(g.Get<std::string>("login"), "packed util");
    EXPECT_EQ(g.Get<int>("sword"), 3);
    EXPECT_EQ(g.Get<std::string>("again"), "from file") << "a served chunk falls through to the runtime loader";
  }
  engine::lua::ResourceLoader::Reset();
}

}  // namespace
