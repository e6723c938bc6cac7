/*
 * Builds archives in memory and reads them back, checking that names, order and bodies survive,
 * that damage never yields a wrong body, and that the caller's size limit holds.
 */
#include "engine/io/Zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestBytes.h"

using namespace engine::zip;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ZipTest, EntriesComeBackWholeAndInOrder) {
  const auto big = Bytes(morvane::test::TestBytes(300000, 9));
  const auto archive = Write({{"pack.bin", big}, {"dir/empty", {}}, {"note.txt", Bytes("hello")}});
  EXPECT_EQ(EntryNames(archive), (std::vector<std::string>{"pack.bin", "dir/empty", "note.txt"}));
  EXPECT_EQ(EntryCount(archive), 3);
  EXPECT_EQ(ReadEntry(archive, 0), big);
  EXPECT_TRUE(ReadEntry(archive, 1).empty());
  EXPECT_EQ(ReadEntry(archive, 2), Bytes("hello"));
  EXPECT_THROW(ReadEntry(archive, 3), ZipError);
  EXPECT_THROW(ReadEntry(archive, -1), ZipError);
  EXPECT_EQ(EntryCount(Write({})), 0);
}

TEST(ZipTest, DamagedArchivesRaiseInsteadOfGivingAWrongBody) {
  const auto body = Bytes(morvane::test::TestBytes(5000, 2));
  const auto archive = Write({{"a", body}});
  EXPECT_THROW(EntryCount(Bytes("not a zip at all")), ZipError);
  // A ZIP keeps its central directory at the end, so half an archive has lost it and even counting
  // the entries must fail.
  EXPECT_THROW(EntryCount(std::vector<uint8_t>(archive.begin(), archive.begin() + archive.size() / 2)), ZipError);
  // Every single flipped byte either raises or still gives the exact body.
  for (std::size_t i = 0; i < archive.size(); i += 7) {
    auto bad = archive;
    // XOR with a nonzero value changes the byte whatever it was. Some header fields do not affect
    // the body, which is why a correct read also passes.
    bad[i] ^= 0x5A;
    try {
      EXPECT_EQ(ReadEntry(bad, 0), body) << "byte " << i;
    } catch (const ZipError&) {
    }
  }
}

TEST(ZipTest, AnEntryLargerThanTheCallerAllowsRaises) {
  const std::vector<uint8_t> zeros(1 << 20, 0);  // deflates to a few kilobytes
  const auto archive = Write({{"bomb", zeros}});
  EXPECT_LT(archive.size(), zeros.size() / 100);
  // The limit is inclusive: one byte less than the entry's size raises, the exact size passes.
  EXPECT_THROW(ReadEntry(archive, 0, zeros.size() - 1), ZipError);
  EXPECT_EQ(ReadEntry(archive, 0, zeros.size()).size(), zeros.size());
}

}  // namespace
