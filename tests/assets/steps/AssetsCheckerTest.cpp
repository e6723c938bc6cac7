#include "assets/steps/AssetsChecker2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "tests/assets/steps/StepsFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

using morvane::Framework::FastIni;
using morvane::VirtualSystem::FileEx;
using namespace morvane::test;

namespace {

std::vector<std::set<std::string>> Names(const std::vector<PartSet>& parts) {
  std::vector<std::set<std::string>> out;
  for (const auto& p : parts) {
    std::set<std::string> names;
    for (const auto& s : p) names.insert(std::string(s.View()));
    out.push_back(names);
  }
  return out;
}

struct PartsCase {
  const char* text;
  std::vector<std::set<std::string>> parts;
};

class PartsRecordTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PartsRecordTest, LinesWithNamesBecomePartsInOrder) {
  const std::string text = GetParam().text;
  EXPECT_EQ(Names(AssetsChecker2::ParseParts(text)), GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(
    Records, PartsRecordTest,
    ::testing::Values(PartsCase{"first=role/hero,role/sword\nsecond=scene/a", {{"role/hero", "role/sword"}, {"scene/a"}}},
                      // A last line that ends with a comma and no line break still closes its part.
                      PartsCase{"p=a,b,", {{"a", "b"}}},
                      // Characters stand as they are: "\r" is part of the name before the break.
                      PartsCase{"p=a,b\r\n", {{"a", "b\r"}}},
                      // Lines without names are not parts and take no number.
                      PartsCase{"\nx=\n\n=q\n", {{"q"}}},
                      // Only the text after the last "=" of a line is read.
                      PartsCase{"a=b=c,d\n", {{"c", "d"}}}, PartsCase{"", {}}));

class AssetsCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUpdateState();
    UseClientFolders(dir.path(), "");
  }
  void TearDown() override { ResetUpdateState(); }

  std::shared_ptr<AssetsChecker2> Check(const std::string& listText, std::shared_ptr<const BuildInSet> buildIn = {}) {
    auto table = std::make_shared<FastIni>();
    table->LoadData(listText);
    auto checker = std::make_shared<AssetsChecker2>();
    std::atomic<bool> done{false};
    checker->CheckTable(table, std::move(buildIn), [&] { done = true; });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    return checker;
  }

  // A whole file: as many bytes as the list gives it.
  void Present(const std::string& rel, std::size_t size) {
    WriteWholeFile(std::filesystem::path(LocalSetting::AssetsPath) / rel, std::string(size, 'x'));
  }

  TempDir dir;
};

const char* kList =
    "[role]\nhero=hero_1,100\nsword=sword_1,50\nbow=bow_1,25\n"
    "[scene]\na=a_1,10,0\nb=b_1,20,10\n"
    "[video]\nintro=intro_1,30\n"
    "[txt]\nsvc=svc_1,5\n"
    "[combine]\nscene=scenepack\n";

TEST_F(AssetsCheckerTest, MissingFilesAreSortedIntoPartsWithTheirSizesAndOffsets) {
  Present("role/hero_1.ab", 100);
  Present("scene/b_1.ab", 20);
  Present("video/intro_1.mp4", 30);
  Present("txt/svc_1.txt", 5);  // the basis step's copy; the check looks for the bundle suffix
  WriteWholeFile(std::filesystem::path(LocalSetting::RecordPath) / "parts.txt", "p0=role/hero,role/sword\np1=scene/a\n");
  UseAssetsVersion("7", "parts");

  auto checker = Check(kList, std::make_shared<BuildInSet>(BuildInSet{"role/sword_1"}));

  EXPECT_FALSE(checker->failed());
  EXPECT_EQ(checker->Length(), 7);
  EXPECT_EQ(checker->Pos(), 7);
  EXPECT_EQ(checker->allLen, 240);
  ASSERT_EQ(checker->parts.size(), 2u);
  EXPECT_EQ(checker->lens, (std::vector<int64_t>{100, 10, 80}));
  EXPECT_EQ(checker->remains, (std::vector<int64_t>{0, 10, 30}));
  EXPECT_EQ(checker->downloadLength, 40);
  ASSERT_EQ(checker->assets.size(), 3u);
  EXPECT_TRUE(checker->assets[0].empty());
  ASSERT_EQ(checker->assets[1].size(), 1u);
  const AssetsInfo& a = checker->assets[1][0];
  EXPECT_EQ(a.block, "scene/");
  EXPECT_EQ(a.key, "a");
  EXPECT_EQ(a.value, "a_1,10,0");
  EXPECT_EQ(a.name, "a_1");
  EXPECT_EQ(a.suffix, ".ab");
  EXPECT_EQ(a.len, 10);
  EXPECT_EQ(a.offset, 0);
  EXPECT_EQ(a.cname, std::optional<std::string>("scenepack"));
  std::vector<std::string> rest;
  for (const auto& i : checker->assets[2]) {
    rest.push_back(i.block + i.name + i.suffix);
    EXPECT_EQ(i.offset, -1);
    EXPECT_FALSE(i.cname.has_value());
  }
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<std::string>{"role/bow_1.ab", "txt/svc_1.ab"}));
}

TEST_F(AssetsCheckerTest, WithoutAPartRecordEveryMissingFileIsInTheOneList) {
  Present("video/intro_1.ab", 30);  // a film is looked for as ".mp4"
  auto checker = Check(kList);
  ASSERT_EQ(checker->assets.size(), 1u);
  EXPECT_EQ(checker->assets[0].size(), 7u);
  EXPECT_EQ(checker->downloadLength, 240);
  EXPECT_EQ(checker->lens, (std::vector<int64_t>{240}));
}

TEST_F(AssetsCheckerTest, EntriesBehindLinksAreJudgedByTheFileFacadeAfterTheCleanUp) {
  namespace fs = std::filesystem;
  const fs::path assets(LocalSetting::AssetsPath);
  Present("role/sword_1.ab", 50);
  WriteWholeFile(dir.path() / "outside.ab", "x");
  fs::create_symlink(assets / "role/sword_1.ab", assets / "role/hero_1.ab");  // stays inside: present
  fs::create_symlink(dir.path() / "outside.ab", assets / "role/bow_1.ab");    // leads out: missing
  // A linked section folder: the clean-up does not follow links, so the file behind it, which
  // the list does not name where it really lies, is deleted first and then found missing.
  fs::create_directories(assets / "elsewhere");
  fs::create_directory_symlink(assets / "elsewhere", assets / "scene");
  Present("elsewhere/a_1.ab", 10);
  // The link's target is whole for the name that links to it.
  std::string list = kList;
  list.replace(list.find("hero_1,100"), 10, "hero_1,50");
  for (int round = 0; round < 2; ++round) {
    auto checker = Check(list);
    std::set<std::string> missing;
    for (const auto& i : checker->assets[0]) missing.insert(i.block + i.name);
    EXPECT_EQ(missing,
              (std::set<std::string>{"role/bow_1", "scene/a_1", "scene/b_1", "video/intro_1", "txt/svc_1"}));
    EXPECT_EQ(checker->downloadLength, 25 + 10 + 20 + 30 + 5);
  }
  EXPECT_FALSE(fs::exists(assets / "elsewhere/a_1.ab"));
  EXPECT_TRUE(fs::is_symlink(assets / "role/bow_1.ab"));  // links are never removed
}

TEST_F(AssetsCheckerTest, AFileOfAnotherSizeThanListedIsFetchedAgain) {
  struct Case {
    const char* entry;  // the list's value for the key
    std::size_t onDisk;
    bool missing;
  };
  const Case cases[] = {
      {"f_1,10", 10, false}, {"f_1,10", 9, true},   {"f_1,10", 11, true},  // cut short, overwritten
      {"f_1,0", 3, false},   {"f_1,abc", 3, false}, {"f_1", 3, false},     // no size known: existence stands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " with " + std::to_string(c.onDisk) + " bytes");
    Present("role/f_1.ab", c.onDisk);
    auto checker = Check(std::string("[role]\nf=") + c.entry + "\n");
    ASSERT_EQ(checker->assets.size(), 1u);
    EXPECT_EQ(checker->assets[0].size(), c.missing ? 1u : 0u);
  }
}

// Every entry under root, relative, links listed but not followed.
std::set<std::string> Tree(const std::filesystem::path& root) {
  std::set<std::string> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    out.insert(it->path().lexically_relative(root).generic_string());
  }
  return out;
}

// The check deletes the bundles the list no longer names from the folder listings its workers
// read; what it leaves must be exactly what a walk of its own over the whole folder leaves.
TEST_F(AssetsCheckerTest, TheCleanUpOnTheWorkersListingsLeavesWhatAWalkOfItsOwnLeaves) {
  TempDir outside;
  outside.Write("far.ab", "far");
  TempDir reference;
  const std::string list =
      "[role]\nhero=hero_1,3\nsword=sword_1,3\nfar=deep/far_1,3\n"
      "[role/deep]\nnear=near_1,3\n"
      "[video]\nintro=intro_1,3\n"
      "[combine]\nrole=rolepack\n";
  auto build = [&](const std::filesystem::path& root) {
    for (const char* f :
         {"role/hero_1.ab", "role/stale_1.ab", "role/notes.txt", "role/sword_1.ab.tmp", "role/deep/near_1.ab",
          "role/deep/far_1.ab", "role/deep/old_1.ab", "role/deep/more/x.ab", "video/intro_1.ab",
          "video/intro_1.mp4", "video/old.ab", "gone/a.ab", "top.ab", "combine/rolepack.ab", ".ab"}) {
      WriteWholeFile(root / f, "abc");
    }
    std::filesystem::create_directory_symlink(outside.path(), root / "role/linked");
    std::filesystem::create_symlink(outside.path() / "far.ab", root / "role/alias.ab");
  };
  const std::filesystem::path assets(LocalSetting::AssetsPath);
  build(assets);
  build(reference.path());

  auto checker = Check(list);
  ASSERT_FALSE(checker->failed());
  // The entries are judged as before: the sword's file is missing.
  ASSERT_EQ(checker->assets.size(), 1u);
  ASSERT_EQ(checker->assets[0].size(), 1u);
  EXPECT_EQ(checker->assets[0][0].name, "sword_1");

  const std::string root = FileEx::RootFolder;
  FileEx::RootFolder = reference.str();
  FastIni table;
  table.LoadData(list);
  FileEx::ClearFile(table);
  FileEx::RootFolder = root;

  const auto left = Tree(assets);
  EXPECT_EQ(left, Tree(reference.path()));
  EXPECT_EQ(left.count("role/stale_1.ab"), 0u);
  EXPECT_EQ(left.count("role/deep/old_1.ab"), 0u);
  EXPECT_EQ(left.count("gone/a.ab"), 0u);
  EXPECT_EQ(left.count("role/deep/far_1.ab"), 1u);  // named by another section's entry
  EXPECT_EQ(left.count("role/alias.ab"), 1u);       // links are never removed
  EXPECT_EQ(outside.Read("far.ab"), "far");
}

// A folder is read once and its names looked up exactly: a name that differs only in case is
// another file (missing for the entry, stale for the clean-up), and an entry in a folder that is
// not there, or below one, is missing without failing the check.
TEST_F(AssetsCheckerTest, NamesAreLookedUpExactlyAndMissingFoldersHoldNothing) {
  namespace fs = std::filesystem;
  const fs::path assets(LocalSetting::AssetsPath);
  Present("role/Hero_1.ab", 3);
  Present("role/sword_1.ab", 3);
  Present("role/SWORD_1.ab", 3);
  const std::string list =
      "[role]\nhero=hero_1,3\nsword=sword_1,3\nfar=sub/far_1,3\n"
      "[role/gone]\nx=x_1,3\n";
  auto checker = Check(list);
  ASSERT_FALSE(checker->failed());
  ASSERT_EQ(checker->assets.size(), 1u);
  std::set<std::string> missing;
  for (const auto& i : checker->assets[0]) missing.insert(i.block + i.name);
  EXPECT_EQ(missing, (std::set<std::string>{"role/hero_1", "role/sub/far_1", "role/gone/x_1"}));
  EXPECT_TRUE(fs::exists(assets / "role/sword_1.ab"));
  EXPECT_FALSE(fs::exists(assets / "role/Hero_1.ab"));
  EXPECT_FALSE(fs::exists(assets / "role/SWORD_1.ab"));
}

// However the workers share the sections out, the missing files come in the order of worker 0's
// sections (every fourth from the first), then worker 1's, and so on.
TEST_F(AssetsCheckerTest, MissingFilesComeInTheOrderOfTheWorkersSectionShares) {
  std::string list;
  for (int s = 0; s < 11; ++s) {
    list += "[s" + std::to_string(s) + "]\n";
    for (int e = 0; e < 3; ++e) list += "k" + std::to_string(e) + "=f" + std::to_string(e) + ",1\n";
  }
  list += "[combine]\ns0=pack\n";
  FastIni table;
  table.LoadData(list);
  std::vector<std::string> sections;  // the order the check walks them in: the table's own
  for (const auto& [name, keys] : *table.Sections()) sections.emplace_back(name.View());
  std::vector<std::string> expected;
  for (std::size_t first = 0; first < 4; ++first) {
    for (std::size_t i = first; i < sections.size(); i += 4) {
      if (sections[i] == "combine") continue;
      for (int e = 0; e < 3; ++e) expected.push_back(sections[i] + "/f" + std::to_string(e));
    }
  }
  for (int round = 0; round < 3; ++round) {
    auto checker = Check(list);
    ASSERT_EQ(checker->assets.size(), 1u);
    std::vector<std::string> got;
    for (const auto& i : checker->assets[0]) got.push_back(i.block + i.name);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(AssetsCheckerTest, AMissingPartRecordIsLoggedAndLeavesNoParts) {
  UseAssetsVersion("7", "nosuchrecord");
  AssetsChecker2 checker;
  checker.LoadPartsRecord2();
  EXPECT_TRUE(checker.parts.empty());
  UseAssetsVersion("7", "../escape");
  checker.LoadPartsRecord2();
  EXPECT_TRUE(checker.parts.empty());
}

}  // namespace
