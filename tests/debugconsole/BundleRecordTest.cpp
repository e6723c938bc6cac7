/*
 * Checks that bundle loads show up in the debug tool under their entry paths. The test stores two
 * bundles locally, lets a DebugTool listen on loopback, starts a DebugRuntime that points at it,
 * and steps frames until both loads and both records are in.
 */
#include <gtest/gtest.h>

#include "debugconsole/DebugRuntime.h"
#include "tests/assets/bundles/BundleFixture.h"
#include "tests/debugconsole/ConsoleHarness.h"

namespace morvane::test {
namespace {

class ConsoleBundleTest : public BundleTest {
 protected:
  void TearDown() override {
    tool.Stop();
    engine::Player::Reset();
    ResetConsole();
    BundleTest::TearDown();
  }
  tools::DebugTool tool;
};

TEST_F(ConsoleBundleTest, BundleLoadsAreRecordedByEntryPathEvenAfterCloseLog) {
  Add("scene/a");
  Add("scene/b");
  Publish();
  PutLocal("scene/a");
  PutLocal("scene/b");
  ASSERT_TRUE(tool.Listen("127.0.0.1", 0, ConsoleKey));
  DebugSetting setting;
  setting.ServerIP = "127.0.0.1";
  setting.ServerPort = tool.Port();
  setting.ConnectionKey = ConsoleKey;
  engine::GameObject::Create("console")->AddComponent<NetLog::DebugRuntime>()->setting = &setting;
  const auto records = [&] {
    std::vector<std::string> out;
    for (const auto& m : tool.Messages())
      if (m.header.DataType == 6 && m.header.CmdType == 132 && m.header.Cmd == 0) out.push_back(m.Text());
    return out;
  };
  std::vector<Answer> a, b;
  // The loads start once the console has its user object, so that the first one already has a link
  // to be recorded on.
  ASSERT_TRUE(FramesUntil([&] { return NetLog::DebugDataProc::user() != nullptr; }));
  ASSERT_TRUE(ABManager::LoadSingleAsync("scene/a", Record(a), false));
  NetLog::DebugDataProc::CloseLog();  // the bundle-load hook stays
  ASSERT_TRUE(ABManager::LoadSingleAsync("scene/b", Record(b), false));
  // Records and load answers arrive by separate paths, so the wait asks for both kinds before the
  // order is compared.
  ASSERT_TRUE(FramesUntil([&] { return records().size() >= 2 && !a.empty() && !b.empty(); }));
  EXPECT_EQ(records(), (std::vector<std::string>{Entry("scene/a"), Entry("scene/b")}));
}

}  // namespace
}  // namespace morvane::test
