/*
 * Checks that a file and the same bytes in memory give the same MD5 digest, and that an unreadable
 * path raises.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/io/Md5.h"
#include "tests/support/TempDir.h"

namespace {

TEST(Md5, FilesAreDigestedAcrossManyChunks) {
  morvane::test::TempDir dir;
  const std::string million(1000000, 'a');
  const auto path = dir.Write("a.bin", million);
  EXPECT_EQ(engine::io::ToHex(engine::io::Md5File(path)), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(engine::io::ToHex(engine::io::Md5(million)), "7707d6ae4e027c70eea2a935c2296f21");
  EXPECT_EQ(engine::io::ToHex(engine::io::Md5File(dir.Write("empty", ""))), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_THROW(engine::io::Md5File(dir / "missing"), std::runtime_error);
  // Some systems open a directory like a file and fail only on reading, so read errors must raise
  // too.
  EXPECT_THROW(engine::io::Md5File(dir.path()), std::runtime_error);
}

}  // namespace
