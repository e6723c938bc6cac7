#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/io/Zip.h"

using engine::io::WriteZip;
using engine::io::ZipError;
using engine::io::ZipReader;

namespace {

std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the chunk\n";
  s.resize(n);
  return s;
}

TEST(Zip, EntriesRoundTripInOrder) {
  const std::vector<std::pair<std::string, std::string>> entries{
      {"pack.bytes", Text(200000)}, {"dir/empty", ""}, {"名前.txt", "utf-8 name"}};
  ZipReader zip(WriteZip(entries));
  ASSERT_EQ(zip.Count(), 3);
  for (int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(zip.Name(i), entries[i].first);
    EXPECT_EQ(zip.Read(i), entries[i].second);
  }
  EXPECT_EQ(ZipReader(WriteZip({})).Count(), 0);
}

TEST(Zip, DamagedOrOversizedArchivesRaise) {
  const std::string name = "pack.bytes";
  const std::string good = WriteZip({{name, Text(50000)}});

  // Every cut of the archive is refused when opened or when its entry is read.
  for (size_t cut : {size_t{0}, size_t{10}, good.size() / 2, good.size() - 1}) {
    EXPECT_THROW(ZipReader(good.substr(0, cut)).Read(0), ZipError) << cut;
  }
  // A flipped byte in the deflated data: the entry does not read.
  std::string flipped = good;
  flipped[30 + name.size() + 40] ^= 0x5a;
  EXPECT_THROW(ZipReader(flipped).Read(0), ZipError);

  ZipReader zip(good);
  EXPECT_THROW(zip.Read(0, 49999), ZipError) << "larger than the caller allows";
  EXPECT_THROW(zip.Read(1), ZipError);
  EXPECT_THROW(zip.Read(-1), ZipError);
  EXPECT_THROW(ZipReader("not a zip archive at all"), ZipError);
}

}  // namespace
