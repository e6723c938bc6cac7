/*
 * Checks text slices that compare and hash like whole strings without copying them, along with the
 * ordinal matching and UTF-8 repair helpers. A StringSpan refers to a string owned by the caller,
 * which must outlive it, and builds its own text when asked for a part. Seek sets both ends,
 * SetStart and SetEnd move one, and the end is exclusive. Bounds are checked when the text is
 * read, not when the ends are set.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "framework/data/DataError.h"
#include "framework/strings/StringSpan.h"
#include "framework/strings/Utf8.h"

namespace {

using morvane::Framework::DataError;
using morvane::Framework::StringHelper;
using morvane::Framework::StringSpan;
using morvane::Framework::StringSpanComparer;

struct HashCase {
  const char* text;
  int32_t hash;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be printed as raw
// bytes.
void PrintTo(const HashCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// The static Hash and a span over the same text must agree on these values, so a change to either
// one shows up here.
class FrameworkHash : public ::testing::TestWithParam<HashCase> {};

TEST_P(FrameworkHash, MatchesTheKnownValues) {
  const std::string text = GetParam().text;
  EXPECT_EQ(StringSpan::Hash(text, 0, static_cast<int32_t>(text.size())), GetParam().hash);
  EXPECT_EQ(StringSpan(text).GetHashCode(), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Values, FrameworkHash,
                         ::testing::Values(HashCase{"", 2001903983}, HashCase{"abc", 909500655},
                                           HashCase{"abcd", 919724271}, HashCase{"a", -1745600082}));

TEST(StringSpan, SlicesCompareAndHashLikeWholeStrings) {
  const std::string abcd = "abcd", bc = "bc";
  StringSpan mid(abcd);
  // Start 1 and end 3 leave "bc".
  mid.Seek(1, 3);
  const StringSpan whole(bc);
  EXPECT_TRUE(mid == whole);
  EXPECT_TRUE(mid == "bc");
  EXPECT_FALSE(mid == "bcd");
  EXPECT_EQ(mid.GetHashCode(), whole.GetHashCode());
  EXPECT_EQ(StringSpanComparer{}(mid), StringSpanComparer{}(std::string_view("bc")));

  // UTF-8 text hashes by its bytes: a slice of a longer text agrees with the text on its own.
  const std::string line = "[\xE4\xB8\xAD\xE6\x96\x87]", word = "\xE4\xB8\xAD\xE6\x96\x87";
  StringSpan inner(line, 1, 7);
  EXPECT_EQ(inner.GetHashCode(), StringSpan(word).GetHashCode());

  // The comparer serves as both hash and equality and accepts string_view too, so a lookup needs
  // no span of its own.
  std::unordered_map<StringSpan, int, StringSpanComparer, StringSpanComparer> map;
  map.emplace(mid, 1);
  EXPECT_EQ(map.count(whole), 1u);
  EXPECT_NE(map.find(std::string_view("bc")), map.end());
  EXPECT_EQ(map.find(std::string_view("b")), map.end());
}

TEST(StringSpan, TextIsMadeOncePerChangeOfTheSlice) {
  const std::string text = "abcdef";
  StringSpan whole(text);
  // A span over the whole string hands out that very string, so the addresses match.
  EXPECT_EQ(&whole.ToString(), &text);

  StringSpan part(text);
  part.Seek(1, 3);
  const std::string* first = &part.ToString();
  EXPECT_EQ(*first, "bc");
  EXPECT_EQ(first->data(), part.ToString().data());  // no new text without a change
  part.SetStart(2);
  EXPECT_EQ(part.ToString(), "c");
  part.SetStart(2);  // the same value: still fresh
  EXPECT_EQ(part.ToString(), "c");

  StringSpan none;
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(none.ToString(), "");
}

TEST(StringSpan, MovingTheEnds) {
  const std::string text = "key=value;x";
  StringSpan s(text);
  s.SetStart(4);
  // An end below the start is raised to it, which gives an empty slice and not a negative length.
  s.SetEnd(2);  // below start
  EXPECT_EQ(s.End(), 4);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.ToString(), "");

  s.Seek(0, 11);
  EXPECT_TRUE(s.SetEnd('='));
  EXPECT_EQ(s.ToString(), "key");
  // A character that is not found returns false and leaves the end at 3.
  EXPECT_FALSE(s.SetEnd('#'));
  EXPECT_EQ(s.End(), 3);

  s.Seek(4, 11);
  // The second argument is the end to use when the character is missing.
  s.SetEnd('#', 9);
  EXPECT_EQ(s.End(), 9);
  EXPECT_EQ(s.ToString(), "value");
  s.SetEnd(';', 11);
  // The ";" stands at index 9, so the fallback 11 goes unused.
  EXPECT_EQ(s.End(), 9);

  s.Seek(0, 11);
  s.AfterStart('=');
  // "=" is at 3, so the start lands just behind it.
  EXPECT_EQ(s.Start(), 4);
  EXPECT_TRUE(s.StartsWith("val"));
  EXPECT_TRUE(s.StartsWith(""));
  EXPECT_FALSE(s.StartsWith("value;x!"));
  s.AfterStart('#');
  // A miss moves the start to 0, not back to where it was.
  EXPECT_EQ(s.Start(), 0);

  s.Seek(5, 20);
  // Seek accepted an end of 20 on 11 characters; the search is what throws.
  EXPECT_THROW(s.SetEnd('x'), DataError);
  EXPECT_THROW(StringSpan::Hash(text, 8, 5), DataError);
}

TEST(StringHelper, OrdinalMatches) {
  EXPECT_TRUE(StringHelper::Match("xxShader", 2, 6, "Shader", 0));
  EXPECT_FALSE(StringHelper::Match("xxShader", 2, 6, "Shade", 0));  // b too short
  EXPECT_FALSE(StringHelper::Match("xxShadeR", 2, 6, "Shader", 0));
  EXPECT_TRUE(StringHelper::MatchIgnoreCase("_Shader_", 1, 6, "SHADER"));
  EXPECT_FALSE(StringHelper::MatchIgnoreCase("[", 0, 1, "{"));  // 32 apart, but no letter
  EXPECT_FALSE(StringHelper::MatchIgnoreCase("abc", 0, 3, "ab"));
  // "1" and "Q" are also 32 apart.
  EXPECT_FALSE(StringHelper::MatchIgnoreCase("a1", 0, 2, "AQ"));
}

TEST(Utf8, ReplacesEachInvalidSequenceOnce) {
  using morvane::Framework::Utf8Sanitize;
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf8Sanitize("ok \xC3\xA9"), "ok \xC3\xA9");
  EXPECT_EQ(Utf8Sanitize("\xC3"), fffd);                      // cut short at the end
  EXPECT_EQ(Utf8Sanitize("\xE2\x82x"), fffd + "x");            // a valid prefix counts once
  // None of the three bytes can begin or continue a valid sequence here, so each is replaced by
  // itself.
  EXPECT_EQ(Utf8Sanitize("\xED\xA0\x80"), fffd + fffd + fffd);  // surrogates are not text
  EXPECT_EQ(Utf8Sanitize("\xF0\x9F\x98\x80\xFF"), "\xF0\x9F\x98\x80" + fffd);
  EXPECT_EQ(morvane::Framework::StripBom("\xEF\xBB\xBF[a]"), "[a]");
}

}  // namespace
