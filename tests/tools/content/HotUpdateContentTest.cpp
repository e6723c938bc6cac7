/*
 * Writes the demo's hot-update server tree to a temporary folder and reads it back with the
 * client's own readers: the ini parser for the asset list, the zip reader and the Lua bundle.
 * Writer and reader must therefore agree on names as well as bytes. The list is checked first,
 * then each client file, then the zip and the small records.
 */
#include "tools/content/HotUpdateContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/io/Zip.h"
#include "framework/ini/FastIni.h"
#include "startup/lua/LuaBundle.h"
#include "tests/support/TempDir.h"

using morvane::test::ReadFileBytes;
using morvane::test::TempDir;
using morvane::tools::HotUpdateContent;

namespace {

std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(HotUpdateContentTest, TheServerHoldsEveryListedFileUnderTheNamesTheClientAsksFor) {
  const auto content = HotUpdateContent::Demo();
  TempDir root;
  content.WriteServer(root.path());
  const auto bundles = root.path() / "assetsbundle";

  morvane::Framework::FastIni list;
  // The list's file name carries the content version, so a client can only find it by knowing that
  // version.
  list.LoadData(ReadFileBytes(bundles / ("assets" + content.version + ".txt")));
  std::set<std::string> sections;
  // The section names are copied into strings and a set, so their order in the file does not
  // matter.
  for (const auto& [name, keys] : *list.Sections()) sections.insert(std::string(name.View()));
  EXPECT_EQ(sections, (std::set<std::string>{"basis", "role", "scene", "uimain", "video", "txt", "zip"}));
  EXPECT_TRUE(list.GetValue("txt", content.stringsPrefix + content.language).has_value());

  // Each client file is on the server under the bundle suffix, the form the integrity check uses.
  for (const auto& f : content.ClientFiles()) {
    const std::string entry = content.folder.EntryPath(f.key);
    EXPECT_TRUE(std::filesystem::exists(bundles / (entry + ".ab"))) << entry;
    // For videos only the presence check above applies; their bytes are not compared at the client
    // path.
    if (f.path.ends_with(".mp4")) continue;
    EXPECT_EQ(ReadFileBytes(bundles / f.path), Text(f.bytes)) << f.path;
  }
  // The zip holds the main pack, whose chunks the Lua bundle reads.
  const auto zip = content.folder.Bytes("zip/abb0");
  LuaBundle lua;
  // Entry 0 of the zip is the pack itself. It is registered whole, and the chunks are then looked
  // up by name.
  lua.AddCode("abb0", Text(engine::zip::ReadEntry(zip, 0)));
  for (const auto& [name, text] : content.mainChunks) {
    auto chunk = lua.Find(name);
    ASSERT_TRUE(chunk) << name;
  }
  EXPECT_EQ(ReadFileBytes(root.path() / "temp/temp_md5_zip_1.json"), "[\"tmp_item.zip\",\"tmp_skill.zip\"]");
  EXPECT_EQ(ReadFileBytes(bundles / "firstpack.txt"), content.partsRecord);
  EXPECT_NE(ReadFileBytes(bundles / "version.json").find("\"assversion\":\"12\""), std::string::npos);
}

}  // namespace
