/*
 * Fixes the exact output of the content writers, so that a change of format shows up as a
 * mismatch. Binary layouts and text lists are compared whole against hand-written values, while
 * the last test writes a complete demo folder to disk and loads a bundle from it through the
 * engine. Only that last test touches engine state, which it resets before and after.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "tests/support/TempDir.h"
#include "tools/content/ContentDescription.h"
#include "tools/content/ContentWriters.h"

using namespace morvane::tools;

namespace {

TEST(ContentWriters, ManifestLayout) {
  // a needs b and c, b needs d: names a b c d, lists at word 0 (a) and 3 (b).
  auto bytes = ManifestBytes({{"s/a", {"s/b", "s/c"}}, {"s/b", {"s/d"}}});
  // Numbers are little-endian. The first count is 2, for the names that have a dependency list,
  // while keyCount is 4, for all names. Dependencies are indices into the names at the end, each
  // of which is preceded by its length: a = 0, b = 1, c = 2, d = 3.
  std::vector<uint8_t> want = {
      2, 0,                    // count
      5, 0, 0, 0,              // infoCount: [2 1 2] [1 3]
      4, 0,                    // keyCount
      0, 0, 0, 0,              // a at position 0
      1, 0, 3, 0,              // b at position 3
      2, 0, 1, 0, 2, 0,        // a: b c
      1, 0, 3, 0,              // b: d
      3, 's', '/', 'a', 3, 's', '/', 'b', 3, 's', '/', 'c', 3, 's', '/', 'd'};
  EXPECT_EQ(bytes, want);
}

TEST(ContentWriters, VariantListLayout) {
  VariantListSpec spec;
  spec.keywords = {"FOG", "SHADOW"};
  // Variants list keywords by index: the first has none, the second is {1, 0}, SHADOW then FOG.
  // The order is kept, so the bytes end in 2 variants, length 0, length 2, 1, 0.
  spec.shaders = {{"Game/Lit", 13, {{}, {1, 0}}}};
  std::vector<uint8_t> want = {2, 3, 'F', 'O', 'G', 6, 'S', 'H', 'A', 'D', 'O', 'W', 1, 8, 'G', 'a', 'm', 'e',
                               '/', 'L', 'i', 't', 13, 2, 0, 2, 1, 0};
  EXPECT_EQ(VariantListBytes(spec), want);
  // Index 300 names no keyword and does not fit one byte, where it would become 44. It has to be
  // refused, not cut short.
  spec.shaders[0].variants.push_back({300});
  EXPECT_THROW(VariantListBytes(spec), std::invalid_argument);
}

TEST(ContentWriters, ListsAndRecords) {
  NetAssetsList list;
  list.Add("basis", "shaders", "shaders_1", 120);
  list.Add("ui/main", "panel", "panel_2", 7, 300);
  list.AddLine("basis", "odd");
  list.SetCombine("ui", "uipack");
  // The optional last number appears only where it was given, and a raw line is written unchanged.
  EXPECT_EQ(list.Text(), "[basis]\nshaders=shaders_1,120\nodd\n[ui/main]\npanel=panel_2,7,300\n[combine]\nui=uipack\n");
  EXPECT_EQ(BuiltInListText({"basis/a", "txt/b"}), "basis/a,txt/b");
  EXPECT_EQ(UseRecordLine(42, {"a", "b"}), "42=a,b\n");
  // An empty list keeps its "=" and its newline, whereas UseListText puts newlines only between
  // entries.
  EXPECT_EQ(UseRecordLine(7, {}), "7=\n");
  EXPECT_EQ(UseListText({"a", "b"}), "a\nb");
  auto doc = nlohmann::json::parse(VersionDocumentJson({"12", "0", "1.2.0", "c1", 3, 100, 0, 0}));
  EXPECT_EQ(doc["assversion"], "12");
  EXPECT_EQ(doc["temp"], 3);
}

TEST(ContentWriters, DemoFolderLoadsBack) {
  engine::Player::Reset();
  morvane::test::TempDir dir;
  WriteFolderFromSpec(DemoFolderSpec(), dir.path(), dir.path());
  EXPECT_TRUE(std::filesystem::exists(dir / "assets1.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "assets1.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "version.json"));

  // The name on disk is derived from the key, so the test computes it instead of spelling it out.
  const std::string real = ContentFolder::MakeRealName("role/hero");
  EXPECT_NE(dir.Read("assets1.txt").find("hero=" + real + ","), std::string::npos);
  auto* bundle = engine::AssetBundle::LoadFromFile((dir / ("role/" + real + ".ab")).string());
  ASSERT_NE(bundle, nullptr);
  // The name stored in the bundle includes its folder and suffix, matching its path under the
  // root.
  EXPECT_EQ(bundle->bundleName(), "role/" + real + ".ab");
  ASSERT_NE(bundle->LoadAsset<engine::GameObject>("hero"), nullptr);
  EXPECT_EQ(bundle->LoadAsset<engine::GameObject>("hero")->name(), "Hero");
  engine::AssetBundle::Reset();
  engine::Player::Reset();
}

}  // namespace
