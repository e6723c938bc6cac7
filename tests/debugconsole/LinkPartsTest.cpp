/*
 * Tests the building blocks of the debug link without a running connection: message encoding, the
 * windowed stream, the connection key parser and the queue that hands work to the main thread.
 */
#include <gtest/gtest.h>

#include <vector>

#include "debugconsole/link/DebugNetMissionTask.h"
#include "debugconsole/link/DebugNetMsg.h"
#include "debugconsole/link/DebugNetServer.h"
#include "debugconsole/link/FixLengthStream.h"

namespace {

using namespace NetLog;

TEST(DebugLinkParts, HeaderIsTwelveLittleEndianBytes) {
  DebugNetUser user;  // not bound: sends nothing, but encodes
  const auto first = user.EncodingNull(6, 0x01020304, 130, 0x0506);
  // In order: data type, command type, 0x0506 in two bytes, 0x01020304 in four, and a four-byte
  // message number that starts at 1.
  EXPECT_EQ(first, (std::vector<uint8_t>{6, 130, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 1, 0, 0, 0}));
  const std::vector<uint8_t> data = {9, 8};
  const auto second = user.EncodingData(8, 0, data, 129, 0);
  ASSERT_EQ(second.size(), 14u);
  // Both encoders draw on one counter per user, so the second message is number 2. Its payload
  // follows at offset 12.
  EXPECT_EQ(DebugNetMsg::Read(second.data()).MsgID, 2);
  EXPECT_EQ(second[12], 9);
  EXPECT_FALSE(user.Connected());
  EXPECT_FALSE(user.SendString(0, std::string("x")));
}

TEST(DebugLinkParts, WindowStreamClampsToItsWindow) {
  std::vector<uint8_t> buffer = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  FixLengthStream s;
  // The window is 10 bytes long and starts at index 2, so position 0 is buffer[2] and the last
  // byte is buffer[11].
  s.Reset(buffer, 2, 10);
  EXPECT_EQ(s.Length(), 10);
  s.SetPosition(12);
  EXPECT_EQ(s.Position(), 10);
  s.SetPosition(-1);
  EXPECT_EQ(s.Position(), 0);
  uint8_t out[16] = {};
  s.SetPosition(8);
  // From position 8 only two bytes remain, so a request for 16 returns 2 and does not fail.
  EXPECT_EQ(s.Read(out, 0, 16), 2);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 11);
  s.SetPosition(9);
  const uint8_t in[3] = {99, 98, 97};
  EXPECT_EQ(s.Write(in, 0, 3), 1);
  EXPECT_EQ(buffer[11], 99);
  EXPECT_EQ(buffer[12], 12);  // past the window: untouched
  s.Reset(buffer, 10, 100);   // a window past the buffer is cut to it
  // The buffer has 14 bytes and the window starts at 10, which leaves 14 - 10 = 4.
  EXPECT_EQ(s.Length(), 4);
}

TEST(DebugLinkParts, ConnectionKeyIsZeroXAndEightLowercaseHexDigits) {
  EXPECT_EQ(DebugNetServer::ParseConnectionKey("0x0000abcd"), 0xABCDu);
  EXPECT_EQ(DebugNetServer::ParseConnectionKey("0xffffffff"), 0xFFFFFFFFu);
  for (const char* bad : {"", "0x", "0xABCDEF01", "0x123456789", "0x1234567", "1x12345678", "0x1234567z"})
    EXPECT_FALSE(DebugNetServer::ParseConnectionKey(bad)) << bad;
}

TEST(DebugLinkParts, DrainRunsWhatWasQueuedWhenItStarted) {
  DebugNetMissionTask::ResetForTests();
  std::vector<int> ran;
  int seen = 0;
  for (int i = 0; i < 10; ++i) {
    DebugMsg msg;
    msg.Cmd = static_cast<uint32_t>(i);
    DebugNetMissionTask::WaitMainCall(
        [&](DebugMsg& m) {
          ran.push_back(static_cast<int>(uint32_t(m.Cmd)));
          // Queued while the drain is running, so it waits for the next MainUpdate. Otherwise a
          // task that queues itself again could keep one drain going without end.
          if (++seen == 1) DebugNetMissionTask::WaitMainCall([&](DebugMsg&) { ran.push_back(100); }, DebugMsg{});
          // The exception ends this task alone: the drain swallows it and tasks 2 to 9 still run.
          if (seen == 2) throw std::runtime_error("dropped without a log");
        },
        std::move(msg));
  }
  DebugNetMissionTask::WaitMainCall(nullptr, DebugMsg{});  // skipped
  DebugNetMissionTask::MainUpdate();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  DebugNetMissionTask::MainUpdate();
  EXPECT_EQ(ran.back(), 100);
  EXPECT_EQ(DebugNetMissionTask::Count(), 0);
}

}  // namespace
