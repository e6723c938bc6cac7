/*
 * Pins down which names may be turned into paths under a root and which reason is given for those
 * that may not. Normalize works on the text alone, so a table of names covers it without touching
 * the disk. Resolve adds the root, follows symlinks that exist and logs its refusals, while
 * ResolveWithin also takes whole paths that already start with the root. The fixture for these
 * keeps the root one level inside a temporary directory, with a second directory as the place
 * links try to reach.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "framework/io/SafePath.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using morvane::SafePath::Refusal;

namespace {

// One row of the table. A row that is accepted has Refusal::None, and a refused one has an empty
// normalized text together with its reason.
struct NameCase {
  std::string label;
  std::string name;
  std::string normalized;  // empty: refused
  Refusal why;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in its messages instead
// of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.label;
}

class SafePathNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafePathNames, NormalizesOrRefuses) {
  const auto& c = GetParam();
  // Starts at None, so an accepted name also shows that Normalize reports no reason for it.
  Refusal why = Refusal::None;
  auto out = morvane::SafePath::Normalize(c.name, &why);
  EXPECT_EQ(why, c.why);
  if (c.normalized.empty()) {
    EXPECT_FALSE(out.has_value());
  } else {
    // The assertion ends the test here, because the next line would dereference an empty optional.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, c.normalized);
  }
}

// Parent segments are refused even where the result would stay inside, as in "a/../b", while "..."
// and "a..b" are ordinary names. A colon is refused wherever it stands. The Nul row passes its
// length of 7 explicitly; without it the string would end at the zero byte and become the
// acceptable name "a". It also contains a parent segment, so it shows that the bad character is
// the reason reported.
INSTANTIATE_TEST_SUITE_P(
    Table, SafePathNames,
    ::testing::Values(NameCase{"Plain", "ui/main.ab", "ui/main.ab", Refusal::None},
                      NameCase{"Backslashes", "ui\\sub\\main.ab", "ui/sub/main.ab", Refusal::None},
                      NameCase{"DotAndEmptySegments", "./ui//main.ab/", "ui/main.ab", Refusal::None},
                      NameCase{"ThreeDots", "...", "...", Refusal::None},
                      NameCase{"DotsInsideName", "a..b/c", "a..b/c", Refusal::None},
                      NameCase{"Utf8", "名字/文件.ab", "名字/文件.ab", Refusal::None},
                      NameCase{"Empty", "", "", Refusal::Empty}, NameCase{"Dot", ".", "", Refusal::Empty},
                      NameCase{"OnlyDots", ".//./", "", Refusal::Empty},
                      NameCase{"Absolute", "/etc/passwd", "", Refusal::Absolute},
                      NameCase{"AbsoluteBackslash", "\\etc\\passwd", "", Refusal::Absolute},
                      NameCase{"UncSlash", "//host/share", "", Refusal::Absolute},
                      NameCase{"UncBackslash", "\\\\host\\share", "", Refusal::Absolute},
                      NameCase{"Drive", "C:/windows", "", Refusal::Prefix},
                      NameCase{"DriveRelative", "c:windows", "", Refusal::Prefix},
                      NameCase{"FileScheme", "file:///etc/passwd", "", Refusal::Prefix},
                      NameCase{"HttpScheme", "http://host/x", "", Refusal::Prefix},
                      NameCase{"AlternateStream", "data.ab:stream", "", Refusal::Prefix},
                      NameCase{"Parent", "..", "", Refusal::ParentSegment},
                      NameCase{"LeadingParent", "../x", "", Refusal::ParentSegment},
                      NameCase{"ParentClimbs", "a/../../x", "", Refusal::ParentSegment},
                      NameCase{"ParentStaysInside", "a/../b", "", Refusal::ParentSegment},
                      NameCase{"TrailingParent", "a/..", "", Refusal::ParentSegment},
                      NameCase{"BackslashParent", "..\\x", "", Refusal::ParentSegment},
                      NameCase{"BackslashClimb", "a\\..\\..\\x", "", Refusal::ParentSegment},
                      NameCase{"MixedParent", "a/.\\../x", "", Refusal::ParentSegment},
                      NameCase{"Nul", std::string("a\0/../x", 7), "", Refusal::BadCharacter},
                      NameCase{"LineFeed", "a\nb", "", Refusal::BadCharacter},
                      NameCase{"CarriageReturn", "a\rb", "", Refusal::BadCharacter}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return p.param.label; });

class SafePathResolve : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::Reset(); }
  void TearDown() override { engine::Log::Reset(); }
  morvane::test::TempDir outside;
  morvane::test::TempDir dir;
  // Only names the directory; tests that need it on disk create it themselves.
  std::string root() const { return (dir / "root").string(); }
};

TEST_F(SafePathResolve, JoinsAcceptedNamesUnderTheRoot) {
  fs::create_directories(root());
  EXPECT_EQ(morvane::SafePath::Resolve(root(), "a\\b.ab"), root() + "/a/b.ab");
  // Neither the missing folders nor the slash at the end of the root matter: the parts are joined
  // with one separator and need not exist yet.
  EXPECT_EQ(morvane::SafePath::Resolve(root() + "/", "missing/dir/c"), root() + "/missing/dir/c");
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 0u);
}

TEST_F(SafePathResolve, RefusalIsLoggedWithNameAndReason) {
  Refusal why = Refusal::None;
  // The name has two faults, a climb and a line feed, and the control character is the one
  // reported.
  EXPECT_FALSE(morvane::SafePath::Resolve(root(), "a/../../x\n", &why).has_value());
  EXPECT_EQ(why, Refusal::BadCharacter);
  ASSERT_EQ(engine::Log::Count(engine::LogType::Error), 1u);
  auto line = engine::Log::Messages(engine::LogType::Error).front();
  // The line feed is logged as the text \x0a, so a name cannot split its log entry or forge
  // another one.
  EXPECT_NE(line.find("a/../../x\\x0a"), std::string::npos) << line;
  EXPECT_NE(line.find("control character"), std::string::npos) << line;

  EXPECT_FALSE(morvane::SafePath::Resolve("", "a", &why).has_value());
  EXPECT_EQ(why, Refusal::NoRoot);
}

// Checks where a name really leads once links are followed. "inner/up" points back to the root, so
// going on through "out" leaves it, whereas "inner/up/..x" merely starts with two dots and stays
// inside. A link whose target does not exist yet is refused too, since creating a file through it
// would write outside.
TEST_F(SafePathResolve, SymlinksLeadingOutAreRefused) {
  fs::create_directories(root() + "/inner");
  outside.Write("secret.txt", "x");
  fs::create_directory_symlink(outside.path(), root() + "/out");
  fs::create_symlink(outside / "secret.txt", root() + "/file");
  fs::create_symlink(outside / "not-yet", root() + "/dangling");
  fs::create_directory_symlink(root() + "/inner", root() + "/alias");
  fs::create_directory_symlink("..", root() + "/inner/up");

  struct Case {
    const char* name;
    bool accepted;
  };
  for (auto c : {Case{"out/secret.txt", false}, Case{"out/new/file", false}, Case{"file", false},
                 Case{"dangling", false}, Case{"inner/up/out/secret.txt", false}, Case{"inner/up/..x", true},
                 Case{"alias/x.ab", true}, Case{"inner/up", true}}) {
    Refusal why = Refusal::None;
    auto out = morvane::SafePath::Resolve(root(), c.name, &why);
    EXPECT_EQ(out.has_value(), c.accepted) << c.name;
    EXPECT_EQ(why, c.accepted ? Refusal::None : Refusal::OutsideRoot) << c.name;
  }
}

// Comparing real locations must not refuse everything when the root itself is a link. The returned
// path keeps the caller's spelling of the root instead of the link's target.
TEST_F(SafePathResolve, RootReachedThroughASymlinkStillWorks) {
  fs::create_directories(root());
  fs::create_directory_symlink(root(), (dir / "link").string());
  std::string linkRoot = (dir / "link").string();
  EXPECT_EQ(morvane::SafePath::Resolve(linkRoot, "a/b"), linkRoot + "/a/b");
}

}  // namespace

// ResolveWithin takes a relative name or a whole path below the root. The prefix has to end at a
// separator: "rootx/a" starts with the same characters as the root but is a sibling. The root
// itself is refused as well, because it names no file.
TEST_F(SafePathResolve, WholePathsMustLieBelowTheRoot) {
  fs::create_directories(root());
  struct Case {
    std::string path;
    std::string expected;  // empty: refused
    Refusal why;
  };
  for (const auto& c : {Case{"a/b.bin", root() + "/a/b.bin", Refusal::None},
                        Case{root() + "/a/b.bin", root() + "/a/b.bin", Refusal::None},
                        Case{root() + "//a", root() + "/a", Refusal::None},
                        Case{root() + "/../x", "", Refusal::ParentSegment},
                        Case{root() + "x/a", "", Refusal::OutsideRoot},
                        Case{root(), "", Refusal::OutsideRoot},
                        Case{outside.str() + "/a", "", Refusal::OutsideRoot},
                        Case{"/etc/passwd", "", Refusal::OutsideRoot},
                        Case{"../x", "", Refusal::ParentSegment}}) {
    Refusal why = Refusal::None;
    auto out = morvane::SafePath::ResolveWithin(root() + "/", c.path, &why);
    EXPECT_EQ(out.value_or(""), c.expected) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  // Six of the nine rows are refused, and each refusal logs one error line.
  EXPECT_EQ(engine::Log::Count(engine::LogType::Error), 6u);
}
