/*
 * Checks that a write through AtomicFile either replaces the target whole or leaves the old
 * content in place. The hook that runs just before the rename serves as the point of a simulated
 * crash.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "framework/io/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  // The hook is static, so one left set would fire in the next test's Write.
  void TearDown() override { morvane::AtomicFile::SetBeforeRenameHook({}); }
  morvane::test::TempDir dir;
};

TEST_F(AtomicFileTest, ReplacesTheWholeFile) {
  auto path = dir.Write("setting.ini", "[old]\nlong=value that is longer");
  // The new text is shorter than the old one, so overwriting in place without truncation would
  // leave a tail of the old value.
  morvane::AtomicFile::Write(path.string(), "[new]");
  EXPECT_EQ(dir.Read("setting.ini"), "[new]");
  EXPECT_FALSE(std::filesystem::exists(dir / "setting.ini.tmp"));
}

TEST_F(AtomicFileTest, InterruptedBeforeTheRenameLeavesTheOldFile) {
  auto path = dir.Write("setting.ini", "[old]");
  std::string seen;
  morvane::AtomicFile::SetBeforeRenameHook([&](const std::string& temp) {
    seen = morvane::test::ReadFileBytes(temp);
    // Throwing here ends Write between the finished temporary file and the rename.
    throw std::runtime_error("power lost");
  });
  EXPECT_THROW(morvane::AtomicFile::Write(path.string(), "[new]"), std::runtime_error);
  EXPECT_EQ(seen, "[new]");  // the new text was complete on disk before the rename
  EXPECT_EQ(dir.Read("setting.ini"), "[old]");
}

TEST_F(AtomicFileTest, UnwritableTargetRaises) {
  EXPECT_THROW(morvane::AtomicFile::Write((dir / "missing/dir/file").string(), "x"), std::system_error);
}

}  // namespace
