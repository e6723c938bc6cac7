/*
 * Checks ShortGuid, a 128-bit id held as two 64-bit halves, in its binary, text and hash forms.
 * Text is 32 hex digits, sixteen for the low half and then sixteen for the high half.
 */
#include <gtest/gtest.h>

#include "framework/data/ByteFixStream.h"
#include "framework/data/DataError.h"
#include "framework/strings/ShortGuid.h"

namespace {

using morvane::Data::Extension::ByteFixStream;
using morvane::Framework::DataError;
using morvane::Framework::ShortGuid;

TEST(ShortGuid, BlobBytesToTextAndBack) {
  std::vector<uint8_t> bytes(16);
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i);
  ByteFixStream s{bytes, 0};
  const auto g = s.ReadArray<ShortGuid>(1)[0];

  char text[32];
  g.Write(text);
  // Bytes 0 to 7 form the low half in little-endian order, so byte 7 is printed first.
  EXPECT_EQ(std::string(text, 32), "0706050403020100" "0f0e0d0c0b0a0908");
  EXPECT_EQ(g.ToString(), std::string(text, 32));

  // Offset 5 skips "mesh/".
  const ShortGuid back("mesh/" + std::string(text, 32), 5);
  EXPECT_EQ(back, g);
  EXPECT_EQ(back.low.value, 0x0706050403020100);
}

TEST(ShortGuid, EqualityAndHash) {
  const ShortGuid a(1, 2), b(1, 3);
  EXPECT_FALSE(a == b);
  // Words 1, 0, 2, 0 and 0, 1, 0, 2: the same sum, so the same hash.
  const ShortGuid c(int64_t{1} << 32, int64_t{2} << 32);
  EXPECT_EQ(a.GetHashCode(), c.GetHashCode());
  EXPECT_EQ(std::hash<ShortGuid>{}(a), std::hash<ShortGuid>{}(c));
  // Four 32-bit words of -1 add up to -4.
  EXPECT_EQ(ShortGuid(-1, -1).GetHashCode(), -4);
}

TEST(ShortGuid, TextIsNotValidated) {
  const std::string lower = "00000000000000ab00000000000000cd";
  const std::string upper = "00000000000000AB00000000000000CD";
  EXPECT_EQ(ShortGuid(lower, 0).low.value, 0xab);
  EXPECT_NE(ShortGuid(upper, 0), ShortGuid(lower, 0));  // parses, to another value
  EXPECT_THROW(ShortGuid(lower, 1), DataError);           // 31 characters left
  char small[20];
  // Write needs room for 32 characters and refuses 20 before writing past the end.
  EXPECT_THROW(ShortGuid(1, 2).Write(small), DataError);
}

}  // namespace
