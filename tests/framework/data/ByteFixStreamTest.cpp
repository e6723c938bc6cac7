/*
 * Checks how little-endian scalars, raw records and length-prefixed strings are decoded, both
 * through the cursor of ByteFixStream and through the offset-based functions of DataExtand. Inputs
 * are literal bytes or BinaryWriter output, and most stream cases compare the cursor as well as
 * the value. Failures are told apart by DataError kind, and where the cursor stops after one is
 * part of the contract: scalar and record reads leave it in place, while byte copies advance as
 * far as they got.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "framework/data/ByteFixStream.h"
#include "framework/data/DataExtand.h"
#include "tools/content/BinaryWriter.h"

namespace {

using morvane::Data::Extension::ByteFixStream;
using morvane::Data::Extension::DataExtand;
using morvane::Framework::DataError;
using morvane::tools::BinaryWriter;
using Bytes = std::vector<uint8_t>;

// Returns the kind of the DataError raised by the callable. If none is raised, the test is already
// marked failed and the returned Argument is just a filler.
DataError::Kind KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no DataError raised";
  return DataError::Kind::Argument;
}

// One row of the scalar table. Results are widened to int64_t so that signed, unsigned and scaled
// float reads can share one expected column without losing their sign or range.
struct ScalarCase {
  const char* name;
  Bytes bytes;
  int64_t (*read)(ByteFixStream&);
  int64_t expected;
  int32_t advance;
};

class ScalarReads : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarReads, DecodeLittleEndianAndAdvance) {
  const ScalarCase& c = GetParam();
  ByteFixStream s{c.bytes, 0};
  EXPECT_EQ(c.read(s), c.expected);
  EXPECT_EQ(s.pos, c.advance);
}

// Int24 is unsigned: three 0xFF bytes give 16777215, not -1. In the next row 0x030201 is 197121
// and the fourth byte stays unread. The float bytes form 0xBFC00000, which is -1.5, and scaling by
// 4 makes it the exact integer -6.
INSTANTIATE_TEST_SUITE_P(
    HandWrittenBytes, ScalarReads,
    ::testing::Values(
        ScalarCase{"Int24Max", {0xFF, 0xFF, 0xFF}, [](ByteFixStream& s) -> int64_t { return s.ReadInt24(); }, 16777215, 3},
        ScalarCase{"Int24", {0x01, 0x02, 0x03, 0x04}, [](ByteFixStream& s) -> int64_t { return s.ReadInt24(); }, 197121, 3},
        ScalarCase{"Int16", {0xFE, 0xFF}, [](ByteFixStream& s) -> int64_t { return s.ReadInt16(); }, -2, 2},
        ScalarCase{"UInt16", {0xFE, 0xFF}, [](ByteFixStream& s) -> int64_t { return s.ReadUInt16(); }, 65534, 2},
        ScalarCase{"Int32", {0xFE, 0xFF, 0xFF, 0xFF}, [](ByteFixStream& s) -> int64_t { return s.ReadInt32(); }, -2, 4},
        ScalarCase{"UInt32", {0x04, 0x03, 0x02, 0x81}, [](ByteFixStream& s) -> int64_t { return s.ReadUInt32(); }, 0x81020304, 4},
        ScalarCase{"Byte", {0xC8}, [](ByteFixStream& s) -> int64_t { return s.ReadByte(); }, 200, 1},
        ScalarCase{"Float", {0x00, 0x00, 0xC0, 0xBF}, [](ByteFixStream& s) -> int64_t { return int64_t(s.ReadFloat() * 4); }, -6, 4}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ByteFixStream, ValuesStartAtAnyOffset) {
  // The leading byte pushes the later values off their natural alignment: the Int32 starts at 1,
  // the UInt16 at 5, the float at 7 and the Int24 at 11, ending at 14.
  const Bytes bytes = BinaryWriter().Byte(7).Int32(-123456).UInt16(65000).Float(2.5f).Int24(0xABCDEF).Take();
  ByteFixStream s{bytes, 0};
  EXPECT_EQ(s.ReadByte(), 7);
  EXPECT_EQ(s.ReadInt32(), -123456);
  EXPECT_EQ(s.ReadUInt16(), 65000);
  EXPECT_EQ(s.ReadFloat(), 2.5f);
  EXPECT_EQ(s.ReadInt24(), 0xABCDEF);
  EXPECT_EQ(s.pos, static_cast<int32_t>(bytes.size()));
}

TEST(ByteFixStream, ReadPastTheEndRaisesAndKeepsTheCursor) {
  const Bytes bytes{1, 2, 3, 4, 5, 6};
  // Each read needs at least 3 bytes, one more than the 2 that remain from position 4.
  const std::vector<std::function<void(ByteFixStream&)>> reads = {
      [](ByteFixStream& s) { s.ReadInt32(); },          [](ByteFixStream& s) { s.ReadUInt32(); },
      [](ByteFixStream& s) { s.ReadFloat(); },          [](ByteFixStream& s) { s.ReadInt24(); },
      [](ByteFixStream& s) { s.Read<uint64_t>(); },     [](ByteFixStream& s) { s.ReadArray<uint16_t>(2); },
      [](ByteFixStream& s) { s.ReadArray<uint32_t>(1); }};
  for (const auto& read : reads) {
    ByteFixStream s{bytes, 4};  // the last 2 bytes
    EXPECT_EQ(KindOf([&] { read(s); }), DataError::Kind::IndexOutOfRange);
    EXPECT_EQ(s.pos, 4);
  }
  // A negative position is caught as out of range, while a stream with no data behind it reports
  // NullReference instead.
  ByteFixStream negative{bytes, -1};
  EXPECT_EQ(KindOf([&] { negative.ReadByte(); }), DataError::Kind::IndexOutOfRange);
  ByteFixStream none{{}, 0};
  EXPECT_EQ(KindOf([&] { none.ReadByte(); }), DataError::Kind::NullReference);
}

struct Padded {
  uint8_t flag;
  // 3 padding bytes
  float value;
  uint16_t id;
  // 2 padding bytes
};
// The hand-written images below rely on this layout: flag at 0, value at 4, id at 8, with padding
// at 1 to 3 and 10 to 11.
static_assert(sizeof(Padded) == 12);

TEST(ByteFixStream, RecordRunsAreRawImagesWithTheirPadding) {
  Bytes bytes{9, 9, 9, 9};
  for (uint8_t r = 0; r < 2; ++r) {
    // The last byte of each padding run is r, so the second record must show 1 at bytes 3 and 11
    // if its padding was copied.
    const Bytes rec = BinaryWriter().Byte(r + 1).Bytes(Bytes{0xA0, 0xA1, r}).Float(r + 0.5f).UInt16(300 + r).Bytes(Bytes{0xB0, r}).Take();
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  // Four filler bytes come first, so two 12-byte records end at 4 + 24 = 28.
  ByteFixStream s{bytes, 4};
  const auto out = s.ReadArray<Padded>(2);
  EXPECT_EQ(s.pos, 28);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].flag, 2);
  EXPECT_EQ(out[1].value, 1.5f);
  EXPECT_EQ(out[1].id, 301);
  // The padding bytes travel with the record.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&out[1])[3], 1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&out[1])[11], 1);
}

TEST(ByteFixStream, ZeroCountsGiveEmptyResultsEvenAtTheEnd) {
  const Bytes bytes{1, 2};
  // The cursor sits exactly at the end; a zero count must succeed there because it needs no bytes,
  // not even a length byte.
  ByteFixStream s{bytes, 2};
  EXPECT_TRUE(s.ReadArray<uint32_t>(0).empty());
  EXPECT_TRUE(s.ReadBytes(0).empty());
  EXPECT_TRUE(s.ReadShortStringArray(0).empty());
  EXPECT_EQ(s.pos, 2);
}

TEST(ByteFixStream, NegativeCountsRaiseOverflow) {
  const Bytes bytes{1, 2, 3, 4};
  ByteFixStream s{bytes, 0};
  // The sign of the count is tested before anything is read, which is why the cursor is still 0
  // after three failures.
  EXPECT_EQ(KindOf([&] { s.ReadArray<uint16_t>(-1); }), DataError::Kind::Overflow);
  EXPECT_EQ(KindOf([&] { s.ReadBytes(-1); }), DataError::Kind::Overflow);
  EXPECT_EQ(KindOf([&] { s.ReadShortStringArray(-1); }), DataError::Kind::Overflow);
  EXPECT_EQ(s.pos, 0);
}

TEST(ByteFixStream, HugeCountsRaiseWithoutAllocating) {
  const Bytes bytes{1, 2, 3, 4};
  ByteFixStream s{bytes, 0};
  // The run would need 0x7FFFFFFF * 8 bytes. In 32-bit arithmetic that product wraps to -8 and
  // could slip past a range check, so the size has to be computed in a wider type.
  EXPECT_EQ(KindOf([&] { s.ReadArray<uint64_t>(0x7FFFFFFF); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(s.pos, 0);
  // Each element needs its length byte; the fourth one is past the end.
  const Bytes strings{1, 'a', 0, 0};
  ByteFixStream t{strings, 0};
  EXPECT_EQ(KindOf([&] { t.ReadShortStringArray(0x7FFFFFFF); }), DataError::Kind::IndexOutOfRange);
}

TEST(ByteFixStream, ByteCopiesStopAtTheFirstByteOutside) {
  const Bytes bytes{1, 2, 3, 4, 5};
  ByteFixStream s{bytes, 2};
  // Only bytes 2, 3 and 4 exist for the five requested. They are consumed before the error, so the
  // cursor ends at 5 instead of returning to 2.
  EXPECT_EQ(KindOf([&] { s.ReadBytes(5); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(s.pos, 5);

  uint8_t target[4] = {0, 0, 0, 0};
  ByteFixStream t{bytes, 0};
  t.Read(target, 1, 0);
  EXPECT_EQ(t.pos, 0);
  // The arguments are the target, a start index in it and a count. Starting at 2 leaves room for
  // two of the four bytes, so the copy stops at the target's end although the source has more.
  EXPECT_EQ(KindOf([&] { t.Read(target, 2, 4); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(t.pos, 2);  // two bytes fitted the target
  EXPECT_EQ(target[2], 1);
  EXPECT_EQ(target[3], 2);
  // The earlier failure left the cursor at 2, so this copy continues with the bytes 3, 4 and 5.
  t.Read(target, 0, 3);
  EXPECT_EQ(target[0], 3);
  EXPECT_EQ(target[2], 5);
  EXPECT_EQ(t.pos, 5);
}

TEST(ByteFixStream, ShortStrings) {
  const std::string longest(255, 'x');
  // A missing string is stored as a single zero length byte, and 255 bytes is the longest text a
  // one-byte length can describe.
  const Bytes bytes = BinaryWriter().ShortString(std::nullopt).ShortString("h\xC3\xA9").ShortString(longest).Take();
  ByteFixStream s{bytes, 0};
  EXPECT_FALSE(s.ReadShortString().has_value());
  EXPECT_EQ(s.pos, 1);
  EXPECT_EQ(s.ReadShortString(), "h\xC3\xA9");
  EXPECT_EQ(s.ReadShortString(), longest);
  EXPECT_EQ(s.pos, static_cast<int32_t>(bytes.size()));

  const Bytes many = BinaryWriter().ShortString("a").ShortString("").ShortString("bc").Take();
  ByteFixStream m{many, 0};
  const auto arr = m.ReadShortStringArray(3);
  ASSERT_EQ(arr.size(), 3u);
  EXPECT_EQ(arr[0], "a");
  // An empty string is written as the same zero byte as a missing one, so the difference is lost
  // and it reads back without a value.
  EXPECT_FALSE(arr[1].has_value());
  EXPECT_EQ(arr[2], "bc");
}

TEST(ByteFixStream, ShortStringFaults) {
  // Invalid UTF-8 becomes U+FFFD (one per bad sequence) and does not fail.
  const Bytes bad{4, 'a', 0xFF, 0xE2, 0x82};
  ByteFixStream s{bad, 0};
  // 0xFF is one bad sequence, and 0xE2 0x82 is the cut-off start of a three-byte character that
  // counts as one more, hence two replacements after the a.
  EXPECT_EQ(s.ReadShortString(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  // A text that runs past the end: the length byte is consumed, the text is not.
  const Bytes cut{5, 'a', 'b'};
  ByteFixStream c{cut, 0};
  EXPECT_EQ(KindOf([&] { c.ReadShortString(); }), DataError::Kind::ArgumentOutOfRange);
  EXPECT_EQ(c.pos, 1);
}

TEST(DataExtand, WriteShortString) {
  auto written = [](std::string_view text) {
    std::ostringstream out;
    DataExtand::WriteShortString(out, text);
    return out.str();
  };
  EXPECT_EQ(written(""), std::string(1, '\0'));
  std::string threeByte;
  // Each character takes three bytes, so 85 of them fill exactly 255. The limit is counted in
  // bytes, not characters.
  for (int i = 0; i < 85; ++i) threeByte += "\xE4\xB8\xAD";
  const std::string w = written(threeByte);
  ASSERT_EQ(w.size(), 256u);
  EXPECT_EQ(static_cast<uint8_t>(w[0]), 255);
  const Bytes bytes(w.begin(), w.end());
  ByteFixStream s{bytes, 0};
  EXPECT_EQ(s.ReadShortString(), threeByte);

  std::ostringstream out;
  out << "keep";
  // One more byte makes 256, which the length byte cannot hold. The check comes before any output,
  // so the stream still has just its earlier text.
  EXPECT_EQ(KindOf([&] { DataExtand::WriteShortString(out, threeByte + "x"); }), DataError::Kind::Argument);
  EXPECT_EQ(out.str(), "keep");
}

TEST(DataExtand, OffsetReadsAndWrites) {
  Bytes buf(11, 0);
  DataExtand::WriteUInt16(buf, 1, 0xBEEF);
  DataExtand::WriteInt32(buf, 3, -5);
  DataExtand::WriteUInt32(buf, 7, 0x01020304);
  EXPECT_EQ(buf[1], 0xEF);
  EXPECT_EQ(buf[2], 0xBE);
  EXPECT_EQ(buf[3], 0xFB);
  EXPECT_EQ(buf[6], 0xFF);
  EXPECT_EQ(buf[7], 0x04);
  EXPECT_EQ(buf[10], 0x01);
  EXPECT_EQ(DataExtand::ReadUInt16(buf, 1), 0xBEEF);
  EXPECT_EQ(DataExtand::ReadInt16(buf, 1), static_cast<int16_t>(0xBEEF));
  EXPECT_EQ(DataExtand::ReadInt32(buf, 3), -5);
  EXPECT_EQ(DataExtand::ReadUInt32(buf, 7), 0x01020304u);
  // Bytes 8 to 10 are 03 02 01, the upper three bytes of the value written at 7.
  EXPECT_EQ(DataExtand::ReadInt24(buf, 8), 0x010203);
  // Four bytes from 8 would reach index 11, but the last index is 10.
  EXPECT_EQ(KindOf([&] { DataExtand::WriteInt32(buf, 8, 1); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { DataExtand::ReadFloat(buf, 8); }), DataError::Kind::IndexOutOfRange);

  std::ostringstream out;
  DataExtand::WriteInt32(out, 0x0A0B0C0D);
  EXPECT_EQ(out.str(), "\x0D\x0C\x0B\x0A");

  const Bytes strings = BinaryWriter().Byte(0).ShortString("ab").Take();
  int32_t offset = 0;
  // The offset is passed by reference and moves past what was read: one byte for the missing
  // string, then three for the length and the two letters.
  EXPECT_FALSE(DataExtand::ReadShortString(strings, offset).has_value());
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(DataExtand::ReadShortString(strings, offset), "ab");
  EXPECT_EQ(offset, 4);
}

struct Rec44 {
  uint8_t b[44];
};

TEST(DataExtand, RecordRuns) {
  Bytes hundred(100);
  for (int i = 0; i < 100; ++i) hundred[i] = static_cast<uint8_t>(i);
  // 100 bytes hold two 44-byte records with 12 left over, which are dropped. The last byte of the
  // second is at 44 + 43 = 87.
  const auto two = DataExtand::ToArray<Rec44>(hundred);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].b[43], 87);
  // Less than one whole record raises instead of giving an empty result.
  EXPECT_EQ(KindOf([&] { DataExtand::ToArray<Rec44>(std::span(hundred).first(43)); }), DataError::Kind::IndexOutOfRange);

  const auto mid = DataExtand::ToArray<uint16_t>(hundred, 3, 2);
  EXPECT_EQ(mid[0], 0x0403);
  EXPECT_EQ(mid[1], 0x0605);
  // A zero count is an error here, unlike in ByteFixStream::ReadArray, where it gives an empty
  // result.
  EXPECT_EQ(KindOf([&] { DataExtand::ToArray<uint16_t>(hundred, 3, 0); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { DataExtand::ToArray<uint16_t>(hundred, 99, 1); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { DataExtand::ToArray<uint16_t>(hundred, 0, -1); }), DataError::Kind::Overflow);

  uint32_t des[2] = {};
  // The length of the target sets the number of elements: two values come from bytes 1 to 8, the
  // second from 5 to 8.
  DataExtand::CopyTo<uint32_t>(hundred, 1, des);
  EXPECT_EQ(des[1], 0x08070605u);
  std::span<uint32_t> none;
  // Offset 100 is already past the last byte, and this raises even though the empty target asks
  // for nothing.
  EXPECT_EQ(KindOf([&] { DataExtand::CopyTo<uint32_t>(hundred, 100, none); }), DataError::Kind::IndexOutOfRange);
  EXPECT_EQ(KindOf([&] { DataExtand::CopyTo<uint32_t>(hundred, 96, des); }), DataError::Kind::IndexOutOfRange);
}

}  // namespace
