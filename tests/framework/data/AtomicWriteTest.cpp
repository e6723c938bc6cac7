/*
 * Checks that replacing a file leaves either the old or the new text, with no temporary file
 * behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "framework/data/FileBytes.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class AtomicWriteTest : public ::testing::Test {
 protected:
  // The hook outlives a test and captures its locals, so it must be cleared here.
  void TearDown() override { morvane::Framework::SetAtomicWriteHook({}); }
  std::size_t Entries() const {
    return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  }
  morvane::test::TempDir dir;
};

TEST_F(AtomicWriteTest, ReplacesTheWholeFile) {
  // The old text is longer, so leftover bytes would show.
  auto path = dir.Write("setting.ini", "[old]\nlong=value that is longer");
  morvane::Framework::WriteFileAtomically(path, "[new]");
  EXPECT_EQ(dir.Read("setting.ini"), "[new]");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicWriteTest, InterruptedBeforeTheRenameLeavesTheOldFile) {
  auto path = dir.Write("setting.ini", "[old]");
  std::string seen;
  morvane::Framework::SetAtomicWriteHook([&](const fs::path& temp) {
    seen = morvane::test::ReadFileBytes(temp);
    throw std::runtime_error("power lost");
  });
  EXPECT_THROW(morvane::Framework::WriteFileAtomically(path, "[new]"), std::runtime_error);
  EXPECT_EQ(seen, "[new]");  // the new text was complete on disk before the rename
  EXPECT_EQ(dir.Read("setting.ini"), "[old]");
  // A count of one shows that the temporary file was removed when the hook threw.
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
