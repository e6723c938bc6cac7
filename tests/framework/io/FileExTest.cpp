/*
 * Exercises the FileEx facade on a real temporary directory, together with the name hash and the
 * folder helpers it is used with. FileEx keeps its root folder and its cache of seen files in
 * static state, so the fixture resets both around each test and points the root at a fresh
 * directory. A second directory outside the root holds files that must survive whatever name or
 * link is used to reach them. The clean-up tests build a tree, give ClearFile the bundles to keep,
 * and then look at the disk directly, because the cache may answer for files that are gone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "engine/core/Log.h"
#include "framework/core/MacroDefinition.h"
#include "framework/ini/FastIni.h"
#include "framework/io/FileEx.h"
#include "framework/io/FileHelper.h"
#include "framework/io/HashKey.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using morvane::VirtualSystem::FileEx;
using morvane::VirtualSystem::HashKey;

namespace {

class FileExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets before the test as well as after it, so static state left by other suites in the same
    // process cannot leak in. The root is set after the reset, which would otherwise undo it.
    Reset();
    FileEx::RootFolder = root.str();
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    FileEx::Reset();
    engine::Log::Reset();
    MacroDefinition::Reset();
  }
  // Hashes the names as given, without the normalising that ProtectedKey does, so callers must
  // pass them in normal form with forward slashes and extension.
  static std::unordered_set<HashKey> Protect(std::initializer_list<const char*> names) {
    std::unordered_set<HashKey> out;
    for (auto* n : names) out.insert(HashKey(n));
    return out;
  }
  morvane::test::TempDir root;
  morvane::test::TempDir outside;
};

TEST_F(FileExTest, CacheRemembersFilesSeenUntilTheFacadeRemovesThem) {
  EXPECT_FALSE(FileEx::Exists("ui/a.ab"));
  root.Write("ui/a.ab", "1");
  // A miss is not cached: the next test goes to the disk again.
  EXPECT_EQ(FileEx::ExistsState("ui/a.ab"), 2);
  fs::remove(root / "ui/a.ab");
  // Removed behind the facade's back: the cache still answers, as it is meant to.
  EXPECT_TRUE(FileEx::Exists("ui/a.ab"));
  // The file is already gone from disk, so this holds only if the backslash spelling is brought to
  // the same cache key as the name seen before.
  EXPECT_TRUE(FileEx::Exists("ui\\a.ab", 10));

  root.Write("ui/b.ab", "1");
  ASSERT_TRUE(FileEx::Exists("ui/b.ab"));
  FileEx::Delete("ui/b.ab");
  EXPECT_FALSE(fs::exists(root / "ui/b.ab"));
  EXPECT_FALSE(FileEx::Exists("ui/b.ab"));
  FileEx::Delete("ui/b.ab");  // already gone: nothing happens

  root.Write("ui/c.ab.tmp", "new");
  root.Write("ui/c.ab", "old");
  // Puts the source name into the cache. Move has to drop that entry, or the check after it would
  // still find the old name.
  ASSERT_TRUE(FileEx::Exists("ui/c.ab.tmp"));
  FileEx::Move("ui/c.ab.tmp", "ui/c.ab");
  EXPECT_FALSE(FileEx::Exists("ui/c.ab.tmp"));
  EXPECT_EQ(root.Read("ui/c.ab"), "new");
  EXPECT_TRUE(FileEx::Exists("ui/c.ab"));
  EXPECT_THROW(FileEx::Move("ui/none", "ui/d.ab"), fs::filesystem_error);
}

TEST_F(FileExTest, FoldersDoNotCountAsFiles) {
  fs::create_directories(root / "ui/sub");
  EXPECT_FALSE(FileEx::Exists("ui/sub"));
  EXPECT_THROW(FileEx::Delete("ui/sub"), std::invalid_argument);
}

TEST_F(FileExTest, OpenOrCreateMakesTheFolderAndKeepsContent) {
  {
    // The length is only an announcement: the file ends up with the five bytes written, not padded
    // to 12345.
    auto s = FileEx::OpenOrCreateFile("new/sub/file.bin", 12345);
    *s << "hello";
  }
  EXPECT_EQ(root.Read("new/sub/file.bin"), "hello");
  {
    auto s = FileEx::OpenOrCreateFile("new/sub/file.bin", 0);
    // An existing file is opened at its start and not truncated, which is why the word written
    // before can be read back.
    EXPECT_EQ(s->tellg(), 0);
    std::string word;
    *s >> word;
    EXPECT_EQ(word, "hello");
    // Reading the word ran into the end of the file and set eofbit. Output on a stream in that
    // state fails, so it is cleared before the first letter is overwritten.
    s->clear();
    s->seekp(0);
    *s << "J";
  }
  EXPECT_EQ(root.Read("new/sub/file.bin"), "Jello");
}

// Tries three ways out of the root: climbing with a parent segment, going through a symlink that
// lies inside the root, and naming an absolute path. Queries answer as if the file were absent and
// Delete does nothing, while the calls that would have to produce a file throw.
TEST_F(FileExTest, NamesThatLeaveTheRootAreRefused) {
  outside.Write("victim.ab", "keep");
  fs::create_directory_symlink(outside.path(), root / "link");
  // Reaches the victim by going up one level and down into the other directory by its name, which
  // works only while both temporary directories share a parent.
  std::string climb = "../" + outside.path().filename().string() + "/victim.ab";
  for (const std::string& name : {climb, std::string("link/victim.ab"), outside.str() + "/victim.ab"}) {
    // Clears the log for each name, so the count below covers this name's refusals alone.
    engine::Log::Clear();
    EXPECT_FALSE(FileEx::Exists(name)) << name;
    EXPECT_EQ(FileEx::ExistsState(name), 0) << name;
    FileEx::Delete(name);
    EXPECT_THROW(FileEx::OpenOrCreateFile(name, 0), std::invalid_argument) << name;
    EXPECT_THROW(FileEx::Move(name, "x.ab"), std::invalid_argument) << name;
    EXPECT_THROW(FileEx::Move("x.ab", name), std::invalid_argument) << name;
    EXPECT_GE(engine::Log::Count(engine::LogType::Error), 5u) << name;
  }
  EXPECT_EQ(outside.Read("victim.ab"), "keep");

  // Without a root there is nothing to resolve names against, so a lookup reports the file as
  // absent.
  FileEx::RootFolder.clear();
  EXPECT_FALSE(FileEx::Exists("a.ab"));
}

TEST_F(FileExTest, ClearFileKeepsExactlyTheListedBundles) {
  root.Write("a/x.ab", "x");
  root.Write("a/y.ab", "y");
  root.Write("a/deep/z.ab", "z");
  root.Write("b/w.ab", "w");
  root.Write("a/notes.txt", "t");
  root.Write("a/x.ab.tmp", "t");
  root.Write("top.ab", "t");
  outside.Write("far.ab", "far");
  fs::create_directory_symlink(outside.path(), root / "a/linked");
  fs::create_symlink(outside / "far.ab", root / "a/alias.ab");
  // Brings the stale bundle into the cache, so that the later Exists check also proves that
  // ClearFile drops the entries of the files it deletes.
  ASSERT_TRUE(FileEx::Exists("a/y.ab"));

  std::unordered_set<HashKey> protect;
  // An asset list value holds the bundle name before its first comma. Section "a" with "x,1024"
  // therefore protects "a/x.ab", and "a/deep" with "z,5,100" protects "a/deep/z.ab".
  for (auto [section, value] :
       {std::pair{"a", "x,1024"}, std::pair{"a/deep", "z,5,100"}, std::pair{"b", "w"}})
    protect.insert(*FileEx::ProtectedKey(section, value, ".ab"));
  FileEx::ClearFile(protect);

  EXPECT_TRUE(fs::exists(root / "a/x.ab"));
  EXPECT_TRUE(fs::exists(root / "a/deep/z.ab"));
  EXPECT_TRUE(fs::exists(root / "b/w.ab"));
  EXPECT_FALSE(fs::exists(root / "a/y.ab"));
  EXPECT_FALSE(fs::exists(root / "top.ab"));
  EXPECT_FALSE(FileEx::Exists("a/y.ab"));
  EXPECT_TRUE(fs::exists(root / "a/notes.txt"));
  EXPECT_TRUE(fs::exists(root / "a/x.ab.tmp"));
  // Links are neither followed nor removed.
  EXPECT_TRUE(fs::is_symlink(root / "a/alias.ab"));
  EXPECT_EQ(outside.Read("far.ab"), "far");
}

TEST_F(FileExTest, ClearFileReadsTheAssetList) {
  root.Write("a/x.ab", "x");
  root.Write("a/y.ab", "y");
  root.Write("ui/main.ab", "m");
  morvane::Framework::FastIni list;
  list.LoadData(std::string("# asset list\n[a]\nk1=x,1024\n[ui]\nmain=main,20,0\n"));
  FileEx::ClearFile(list);
  EXPECT_TRUE(fs::exists(root / "a/x.ab"));
  EXPECT_TRUE(fs::exists(root / "ui/main.ab"));
  EXPECT_FALSE(fs::exists(root / "a/y.ab"));
}

// Taken literally, an empty list would make every bundle stale and wipe the folder. An empty set,
// a list that was never loaded and a section without entries must therefore all delete nothing.
TEST_F(FileExTest, ClearFileWithAnEmptyListDeletesNothing) {
  root.Write("a/x.ab", "x");
  FileEx::ClearFile(std::unordered_set<HashKey>{});
  EXPECT_TRUE(fs::exists(root / "a/x.ab"));
  morvane::Framework::FastIni list;
  FileEx::ClearFile(list);  // never loaded
  list.LoadData(std::string("[a]"));
  FileEx::ClearFile(list);  // a section without entries
  EXPECT_TRUE(fs::exists(root / "a/x.ab"));
  FileEx::RootFolder.clear();
  // This list is not empty and does not name a/x.ab, so only the cleared root keeps the file from
  // being deleted.
  FileEx::ClearFile(Protect({"a/other.ab"}));
  EXPECT_TRUE(fs::exists(root / "a/x.ab"));
}

// The clean-up that reads the folders itself judges a stale bundle only against the sections
// that could name it; whatever the list, it must leave exactly what the plain walk leaves.
TEST_F(FileExTest, ClearFileOnFolderListingsLeavesWhatThePlainWalkLeaves) {
  const char* files[] = {"a/x.ab", "a/y.ab", "a/deep/z.ab", "a/deep/old.ab", "b/w.ab", "top.ab", "c.ab/in.ab"};
  const char* lists[] = {
      "[a]\nk=x,1\n[a/deep]\nk=z,1\n[b]\nk=w\n",
      "[a\\deep]\nk=z,1\n[a]\nk=x\n",             // a section written with a backslash
      "[a/./deep]\nk=z\n[.]\nt=top\n[b]\nk=w\n",  // a section that normalises to nothing
      "[a]\nk=deep/z\n[c.ab]\nk=in\n",              // a folder whose name looks like a bundle
      "[b]\nk=w\n",                                 // only a section without stale bundles names any
      "[..]\nk=x\n[b]\nk=../w\n",                  // names no bundle at all: nothing goes
  };
  // Collects the paths relative to the given root in a sorted set, so two trees in different
  // directories compare equal whatever order the file system lists them in.
  auto tree = [](const fs::path& at) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(at); it != fs::recursive_directory_iterator(); ++it)
      out.insert(it->path().lexically_relative(at).generic_string());
    return out;
  };
  for (const char* text : lists) {
    SCOPED_TRACE(text);
    // Two identical trees are needed because the clean-up deletes files, so the second variant
    // could not run on what the first one left.
    morvane::test::TempDir walked;
    morvane::test::TempDir listed;
    for (const char* f : files) {
      walked.Write(f, "x");
      listed.Write(f, "x");
    }
    morvane::Framework::FastIni list;
    list.LoadData(std::string(text));
    FileEx::RootFolder = walked.str();
    FileEx::ClearFile(list);
    FileEx::RootFolder = listed.str();
    FileEx::ClearFile(list, {});
    EXPECT_EQ(tree(listed.path()), tree(walked.path()));
  }
}

TEST_F(FileExTest, ProtectedKeysAreNormalisedListNames) {
  EXPECT_EQ(FileEx::ProtectedKey("a", "x,12", ".ab")->key, "a/x.ab");
  EXPECT_EQ(FileEx::ProtectedKey("a\\b", "x", ".ab")->key, "a/b/x.ab");
  // A section that leaves the root yields no key at all, so callers must check the result before
  // using it.
  EXPECT_FALSE(FileEx::ProtectedKey("..", "x,1", ".ab").has_value());
}

// Pins the hash to fixed numbers. The virtual file system's index stores this hash for each path,
// so a changed algorithm would no longer agree with indexes already on disk.
TEST(HashKeyTest, FrameworkHashValues) {
  struct Case {
    const char* text;
    int32_t hash;
  };
  for (auto c :
       {Case{"", 2001903983}, Case{"a", -1745600082}, Case{"ab", -1752022610}, Case{"abc", 909500655},
        Case{"abcd", 919724271}, Case{"ui/main.ab", -2061537438}, Case{"android/assets.txt", 317165072}}) {
    EXPECT_EQ(HashKey::Hash(c.text), c.hash) << c.text;
    EXPECT_EQ(HashKey(c.text).hashCode, c.hash) << c.text;
  }
  // Starts at index 2 and takes 10 characters, which is exactly "ui/main.ab", so the result equals
  // that entry of the table above.
  EXPECT_EQ(HashKey::Hash("xxui/main.abyy", 2, 10), -2061537438);
  // A zero or negative count hashes like the empty string instead of reading out of range.
  EXPECT_EQ(HashKey::Hash("abc", 1, 0), HashKey::Hash(""));
  EXPECT_EQ(HashKey::Hash("abc", 1, -3), HashKey::Hash(""));
}

TEST(FileHelperTest, CreateFolderAndFileName) {
  morvane::test::TempDir dir;
  // Only the part before the last separator becomes folders; the final segment is taken as a file
  // name and is not created.
  FileHelper::CreateFolder(dir.str() + "\\dir\\sub\\file.txt");
  EXPECT_TRUE(fs::is_directory(dir / "dir/sub"));
  EXPECT_FALSE(fs::exists(dir / "dir/sub/file.txt"));

  auto cwd = fs::current_path();
  // Relative names resolve against the working directory, so moving it here makes a wrongly
  // created "bare" visible in the count below. It is process-wide and has to be restored
  // afterwards.
  fs::current_path(dir.path());
  FileHelper::CreateFolder("bare");
  FileHelper::CreateFolder("/rooted");
  // The single entry is "dir" from the first call: a name without a folder part creates nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  fs::current_path(cwd);

  EXPECT_EQ(FileHelper::GetFileName2("a\\b/c"), "c");
  EXPECT_EQ(FileHelper::GetFileName2("name"), "name");
  EXPECT_EQ(FileHelper::GetFileName2("dir/"), "");
}

}  // namespace
