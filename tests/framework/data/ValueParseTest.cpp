/*
 * Checks how ValueParse turns loose text into vectors, quaternions and colours. The parameterized
 * suite runs its texts through the four-float form, and the plain tests cover the shorter forms
 * and both colour types. The expected numbers fix what a missing, unreadable or surplus part
 * gives, and where absent text differs from empty text.
 */
#include <gtest/gtest.h>

#include "framework/data/ValueParse.h"

namespace {

using morvane::Framework::ValueParse;

struct VecCase {
  std::optional<std::string_view> text;
  std::array<float, 4> expected;  // as a 4-float vector
};

// GoogleTest calls this to describe a failing case. Absent text prints as null without quotes, so
// it can't be mistaken for the empty string.
void PrintTo(const VecCase& c, std::ostream* os) { *os << (c.text ? '"' + std::string(*c.text) + '"' : "null"); }

class Vectors : public ::testing::TestWithParam<VecCase> {};

TEST_P(Vectors, FourFloatForm) {
  const auto v = ValueParse::StringToVector4(GetParam().text);
  EXPECT_EQ((std::array<float, 4>{v.x, v.y, v.z, v.w}), GetParam().expected);
}

// An empty part keeps its place, so "1,,3" gives 1, 0, 3, 0 and not 1, 3. A fifth number is
// dropped.
INSTANTIATE_TEST_SUITE_P(Texts, Vectors,
                         ::testing::Values(VecCase{"1,2,3,4,5", {1, 2, 3, 4}}, VecCase{"", {0, 0, 0, 0}},
                                           VecCase{std::nullopt, {0, 0, 0, 0}},
                                           VecCase{" (1.5, -2e1, +3 , .5) ", {1.5f, -20, 3, 0.5f}},
                                           VecCase{"x, 7", {0, 7, 0, 0}}, VecCase{"((1)), 2)", {1, 2, 0, 0}},
                                           VecCase{"1,,3", {1, 0, 3, 0}}));

TEST(ValueParse, VectorsOfTwoAndThree) {
  const auto v2 = ValueParse::StringToVector2("(1.5, 2)");
  EXPECT_EQ(v2.x, 1.5f);
  EXPECT_EQ(v2.y, 2.0f);
  const auto v3 = ValueParse::StringToVector3("(1.5, 2)");
  EXPECT_EQ(v3.y, 2.0f);
  EXPECT_EQ(v3.z, 0.0f);
  const auto q = ValueParse::StringToQuaternion(std::nullopt);
  EXPECT_EQ(q.w, 0.0f);  // not the identity rotation
  EXPECT_EQ(ValueParse::StringToQuaternion("(0, 0, 0, 1)").w, 1.0f);
}

TEST(ValueParse, Colours) {
  const auto c32 = ValueParse::StringToColor32("RGBA(255, 128, 0, 255)");
  EXPECT_EQ((std::array<int, 4>{c32.r, c32.g, c32.b, c32.a}), (std::array<int, 4>{255, 128, 0, 255}));
  // 300 does not fit a byte and gives 0; it is neither clamped to 255 nor wrapped to 44.
  const auto big = ValueParse::StringToColor32("300, 1");
  EXPECT_EQ((std::array<int, 4>{big.r, big.g, big.b, big.a}), (std::array<int, 4>{0, 1, 0, 0}));
  const auto odd = ValueParse::StringToColor32("+7, 1.5, -0, x");
  EXPECT_EQ((std::array<int, 4>{odd.r, odd.g, odd.b, odd.a}), (std::array<int, 4>{7, 0, 0, 0}));

  const auto c = ValueParse::StringToColor("RGBA(0.5, 0.5)");
  EXPECT_EQ((std::array<float, 4>{c.r, c.g, c.b, c.a}), (std::array<float, 4>{0.5f, 0.5f, 1, 1}));
  // Empty text still counts as one unreadable part, so r becomes 0 while the missing g, b and a
  // stay 1. Absent text leaves r at 1 too.
  const auto empty = ValueParse::StringToColor("");
  EXPECT_EQ((std::array<float, 4>{empty.r, empty.g, empty.b, empty.a}), (std::array<float, 4>{0, 1, 1, 1}));
  const auto none = ValueParse::StringToColor(std::nullopt);
  EXPECT_EQ(none.r, 1.0f);
  const auto transparent = ValueParse::StringToColor32(std::nullopt);
  EXPECT_EQ(transparent.a, 0);
}

}  // namespace
