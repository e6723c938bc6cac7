/*
 * Checks that a binary bundle manifest is parsed and that dependencies are collected depth first
 * without repeats. Valid input mostly comes from ManifestWriter, while broken input is put
 * together field by field with Raw. A load either replaces the whole manifest or raises and leaves
 * the previous one usable, and GetDependence appends to a list that the caller may already have
 * filled.
 */
#include <gtest/gtest.h>

#include "framework/data/DataError.h"
#include "framework/data/ManifestReader.h"
#include "tests/support/TempDir.h"
#include "tools/content/BinaryWriter.h"

namespace {

using morvane::Framework::DataError;
using morvane::Framework::ManifestReader;
using morvane::tools::BinaryWriter;
using morvane::tools::ManifestWriter;
using Names = std::vector<std::string>;

// Takes the starting list by value, so a case can seed it with names already collected and get the
// extended copy back.
Names Deps(const ManifestReader& m, std::string_view key, Names list = {}) {
  m.GetDependence(list, key);
  return list;
}

TEST(ManifestReader, HandWrittenFile) {
  // Names a b c d; a needs b and c, b needs d; c and d point at the shared word 0.
  BinaryWriter w;
  // The header holds the number of bundles, of info words and of names.
  w.UInt16(4).Int32(6).UInt16(4);
  // Each entry packs a name index in the low 16 bits and a position in the info words in the high
  // 16 bits, so b is name 1 with its list at word 4.
  w.UInt32(0 | 1u << 16).UInt32(1 | 4u << 16).UInt32(2).UInt32(3);
  // A list is a length followed by name indexes. Word 1 starts 2, 1, 2, giving a the names b and
  // c; word 4 starts 1, 3, giving b the name d; word 0 is an empty list.
  for (uint16_t word : {0, 2, 1, 2, 1, 3}) w.UInt16(word);
  w.ShortString("a").ShortString("b").ShortString("c").ShortString("d");
  ManifestReader m;
  m.LoadFromData(w.bytes());
  // Going depth first puts d, reached through b, ahead of c.
  EXPECT_EQ(Deps(m, "a"), (Names{"b", "d", "c"}));
  EXPECT_EQ(Deps(m, "b"), (Names{"d"}));
  EXPECT_EQ(Deps(m, "c"), Names{});
  EXPECT_EQ(m.valuePairs().at("b"), 4u);
}

struct Case {
  const char* name;
  std::vector<std::pair<std::string, Names>> bundles;
  std::string key;
  Names before;
  Names expected;
};

class Dependencies : public ::testing::TestWithParam<Case> {};

TEST_P(Dependencies, DepthFirstEachNameOnce) {
  ManifestWriter w;
  for (const auto& [bundle, deps] : GetParam().bundles) w.Add(bundle, deps);
  ManifestReader m;
  m.LoadFromData(w.Build());
  EXPECT_EQ(Deps(m, GetParam().key, GetParam().before), GetParam().expected);
}

// In Cycle the start key is listed because b leads back to it. In AlreadyListedIsNotExpanded the
// seeded c hides its own dependency e. In Diamond the seeded a is still expanded, since it is the
// key asked for, and d appears once although b and c both need it.
INSTANTIATE_TEST_SUITE_P(
    Graphs, Dependencies,
    ::testing::Values(Case{"Empty", {}, "a", {}, {}},
                      Case{"Cycle", {{"a", {"b"}}, {"b", {"a"}}}, "a", {}, {"b", "a"}},
                      Case{"AlreadyListedIsNotExpanded", {{"a", {"c", "x"}}, {"c", {"e"}}}, "a", {"c"}, {"c", "x"}},
                      Case{"UnknownKey", {{"a", {"b"}}}, "zz", {"keep"}, {"keep"}},
                      Case{"NoDependencies", {{"a", {}}}, "a", {}, {}},
                      Case{"Diamond", {{"a", {"b", "c"}}, {"b", {"d"}}, {"c", {"d", "e"}}}, "a", {"a"}, {"a", "b", "d", "c", "e"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ManifestReader, LongChainsDoNotNeedADeepStack) {
  // Recursion would need one nested call per link, 30000 deep here. The last name is a dependency
  // without a bundle of its own, and must still be listed.
  constexpr int kLength = 30000;
  ManifestWriter w;
  auto name = [](int i) { return std::string("b").append(std::to_string(i)); };
  for (int i = 0; i < kLength; ++i) w.Add(name(i), {name(i + 1)});
  ManifestReader m;
  m.LoadFromData(w.Build());
  const Names deps = Deps(m, "b0");
  ASSERT_EQ(deps.size(), static_cast<std::size_t>(kLength));
  EXPECT_EQ(deps.front(), "b1");
  EXPECT_EQ(deps.back(), name(kLength));
}

// Writes the counts exactly as given, without comparing them with the vectors, so that a case can
// make them disagree.
std::vector<uint8_t> Raw(uint16_t count, int32_t infoCount, uint16_t keyCount, std::vector<uint32_t> entries,
                         std::vector<uint16_t> info, Names keys) {
  BinaryWriter w;
  w.UInt16(count).Int32(infoCount).UInt16(keyCount);
  for (uint32_t e : entries) w.UInt32(e);
  for (uint16_t i : info) w.UInt16(i);
  for (const auto& k : keys) w.ShortString(k);
  return w.Take();
}

struct Bad {
  const char* name;
  std::vector<uint8_t> bytes;
  DataError::Kind kind;
};

class MalformedManifest : public ::testing::TestWithParam<Bad> {};

TEST_P(MalformedManifest, RaisesAndKeepsThePreviousManifest) {
  ManifestWriter good;
  good.Add("a", {"b"});
  ManifestReader m;
  m.LoadFromData(good.Build());
  // Caught by hand because the kind has to be compared as well as the type; FAIL ends the test if
  // the load succeeds.
  try {
    m.LoadFromData(GetParam().bytes);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_EQ(e.kind(), GetParam().kind);
  }
  EXPECT_EQ(Deps(m, "a"), Names{"b"});
  EXPECT_EQ(m.keys().size(), 2u);
}

// Each row breaks one rule. In ListPastTable the list claims two names but just one word follows
// it. In EmptyName the dependency of a is name 1, which is empty. In TwiceTheSameBundle both
// entries use name 0.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedManifest,
    ::testing::Values(
        Bad{"Short", {1, 0, 2}, DataError::Kind::IndexOutOfRange},
        Bad{"FewerNamesThanCounted", Raw(1, 1, 3, {0}, {0}, {"a", "b"}), DataError::Kind::IndexOutOfRange},
        Bad{"NegativeInfoCount", Raw(0, -1, 0, {}, {}, {}), DataError::Kind::Overflow},
        Bad{"NameIndexPastTable", Raw(1, 1, 1, {5}, {0}, {"a"}), DataError::Kind::IndexOutOfRange},
        Bad{"PositionPastTable", Raw(1, 1, 1, {0 | 3u << 16}, {0}, {"a"}), DataError::Kind::IndexOutOfRange},
        Bad{"ListPastTable", Raw(1, 2, 2, {0}, {2, 1}, {"a", "b"}), DataError::Kind::IndexOutOfRange},
        Bad{"DependencyPastNames", Raw(1, 2, 1, {0}, {1, 4}, {"a"}), DataError::Kind::IndexOutOfRange},
        Bad{"EmptyName", Raw(1, 2, 2, {0}, {1, 1}, {"a", ""}), DataError::Kind::Argument},
        Bad{"TwiceTheSameBundle", Raw(2, 1, 1, {0, 0}, {0}, {"a"}), DataError::Kind::Argument}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ManifestReader, FilesAndTheUnloadedState) {
  ManifestReader m;
  Names list;
  // Asking before any load raises instead of leaving the list empty.
  EXPECT_THROW(m.GetDependence(list, "a"), DataError);
  morvane::test::TempDir dir;
  m.LoadFromFile(dir / "manifest");  // missing: nothing happens
  EXPECT_FALSE(m.Loaded());
  ManifestWriter w;
  w.Add("scene/root", {"shader/basis"});
  const auto bytes = w.Build();
  m.LoadFromFile(dir.Write("manifest", std::string(bytes.begin(), bytes.end())));
  EXPECT_EQ(Deps(m, "scene/root"), Names{"shader/basis"});
}

}  // namespace
