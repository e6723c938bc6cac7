/*
 * Runs the device console and a debug tool against each other over loopback and checks what
 * crosses the link. A typical test starts both sides, waits for the two device names that show the
 * link has settled, then logs, drops the link or sends packets. Results are read from the tool's
 * message list, the engine log or the console's counters. Sending and receiving take time, so most
 * checks wait for a count first and compare contents after that.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "debugconsole/DebugRuntime.h"
#include "debugconsole/proto/ProtoSerializer.h"
#include "engine/lua/LuaClient.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ResourceLoader.h"
#include "engine/net/ReliableUdp.h"
#include "tests/debugconsole/ConsoleHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace morvane::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST_F(ConsoleTest, DeviceNameOnConnectAndOnTheConnectedEvent) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  const auto names = Matching(DeviceName());
  EXPECT_EQ(names[0].Text(), "test-device");
  EXPECT_EQ(names[0].header.MsgID, 1);  // sent at connect, kept until the link stood
  EXPECT_EQ(names[1].header.MsgID, 2);  // the connected event
  EXPECT_TRUE(engine::Log::Contains("启动远程调试!"));
}

TEST_F(ConsoleTest, ErrorsAreForwardedWarningsAndInfoAreNot) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  engine::Log::Warning("careful");
  engine::Log::Info("fyi");
  engine::Log::Error("boom");
  engine::Log::Exception(std::runtime_error("bang"));
  const auto logs = Channel(8, 129, 0);
  ASSERT_TRUE(WaitMessages(logs, 2));
  const auto got = Matching(logs);
  ASSERT_EQ(got.size(), 2u);  // one channel, in order: nothing came before them
  // condition "boom" and no type field (error is 0).
  EXPECT_EQ(got[0].payload, (Bytes{0x0A, 0x04, 'b', 'o', 'o', 'm'}));
  // The exception's type is 4, not 0, so unlike the error before it this message does carry a type
  // field.
  auto exception = DataSet::Decode<DataSet::EngineLog>(got[1].payload);
  EXPECT_EQ(exception.condition(), "bang");
  EXPECT_EQ(exception.type(), 4);
  EXPECT_TRUE(exception.has_stacktrace());
}

TEST_F(ConsoleTest, ALogWrittenWhileLoggingIsNotForwardedAndNothingDeadlocks) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  // The listener logs from inside a log callback, while the outer call is still running. A lock
  // held across the callbacks would make the test hang here.
  const int echo = engine::Log::AddThreadedListener([](const engine::LogEntry& e) {
    if (e.message == "outer") engine::Log::Error("inner");
  });
  engine::Log::Error("outer");
  // Shows that forwarding goes on as usual once the outer call has returned.
  engine::Log::Error("after");
  const auto logs = Channel(8, 129, 0);
  ASSERT_TRUE(WaitMessages(logs, 2));
  std::vector<std::string> conditions;
  for (const auto& m : Matching(logs)) conditions.push_back(DataSet::Decode<DataSet::EngineLog>(m.payload).condition());
  EXPECT_EQ(conditions, (std::vector<std::string>{"outer", "after"}));
  EXPECT_TRUE(engine::Log::Contains("inner"));  // logged, just not handed to the listeners
  engine::Log::RemoveThreadedListener(echo);
}

TEST_F(ConsoleTest, WithARelaySourceEveryLogTravelsInATransit) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  // A source address other than 0 turns relaying on. Info entries, otherwise held back, are then
  // sent too, wrapped in an IpTransit.
  NetLog::DebugDataProc::SetRelay(0x0A000005, 4567);
  engine::Log::Info("hi");
  const auto transits = Channel(8, 128, 0);
  ASSERT_TRUE(WaitMessages(transits));
  auto transit = DataSet::Decode<DataSet::IpTransit>(Matching(transits)[0].payload);
  EXPECT_EQ(transit.ip(), 0x0A000005);
  EXPECT_EQ(transit.port(), 4567u);
  // These three values are the header of a plain log message: data type 8, command type 129,
  // command 0. The transit itself travels with command type 128.
  EXPECT_EQ(transit.cmd(), 0u);
  EXPECT_EQ(transit.cmdtype(), 129u);
  EXPECT_EQ(transit.datatype(), 8u);
  DataSet::EngineLog hi;
  hi.set_condition("hi");
  hi.set_type(3);
  EXPECT_EQ(transit.data(), hi.SerializeAsString());

  // A transit naming no source switches back to errors only.
  NetLog::DebugDataProc::SetRelay(0, 4567);
  engine::Log::Info("quiet");
  engine::Log::Error("loud");
  // "loud" was logged after "quiet", so once it has arrived unwrapped, a transit count still at 1
  // shows that "quiet" was held back.
  ASSERT_TRUE(WaitMessages(Channel(8, 129, 0)));
  EXPECT_EQ(Matching(transits).size(), 1u);
}

TEST_F(ConsoleTest, LuaChunksAreRecordedByModuleName) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "ui");
  std::ofstream(dir.path() / "ui" / "login.lua") << "return 'login'";
  engine::lua::ResourceLoader::AddSearchPath(dir.path().string());
  StartToolAndDevice();
  engine::lua::LuaState state;
  LuaFileLoader::Instance();  // the runtime's loader is the current one
  // The module is required with a dot but recorded with a slash, in the form the loader uses for
  // its path.
  ASSERT_TRUE(state.DoString("require('ui.login')"));
  ASSERT_TRUE(WaitMessages(Channel(6, 132, 1)));
  EXPECT_EQ(Matching(Channel(6, 132, 1))[0].Text(), "ui/login");
  // Search paths are shared by the whole process and ResetAll does not call this reset, so the
  // test clears its own.
  engine::lua::ResourceLoader::Reset();
}

TEST_F(ConsoleTest, ADroppedLinkIsRelinkedAtOnce) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  auto before = NetLog::DebugDataProc::user();
  tool.DropLinks();
  // A new user object for the same endpoint: its first message is the device name, MsgID 1.
  const auto fresh = [](const tools::ToolMessage& m) {
    return m.header.DataType == 6 && m.header.CmdType == 130 && m.header.MsgID == 1;
  };
  // The first link's MsgID 1 is still in the tool's list, so a second match is needed to prove the
  // relink.
  ASSERT_TRUE(WaitMessages(fresh, 2));
  EXPECT_NE(NetLog::DebugDataProc::user(), before);
  // The old user's connection is gone, even where the library reuses its peer slot.
  EXPECT_FALSE(before->Connected());
  EXPECT_FALSE(before->SendString(0, std::string("stale")));
  EXPECT_EQ(NetLog::DebugDataProc::ConnectCalls(), 1);  // not the reconnect countdown
  // The new link is in the link set: its connected event sends the name once more, on it.
  ASSERT_TRUE(WaitMessages(DeviceName(), 4));
  // Numbering starts again with each user object, so the last of the four names has MsgID 2, not
  // 4.
  EXPECT_EQ(Matching(DeviceName()).back().header.MsgID, 2);
}

TEST_F(ConsoleTest, WithTheToolDownConnectRerunsAfterSixThenEightSecondsOfScaledTime) {
  uint16_t port;
  {
    engine::ReliableUdp probe;  // a port nothing listens on
    ASSERT_TRUE(probe.Open("127.0.0.1", 0, 1));
    // Binding port 0 yields a free port. The inner scope ends the probe before the device starts,
    // which leaves a number that nobody answers on.
    port = probe.LocalPort();
  }
  // Has to come before StartDevice, so that the frames run in there already count as 0.25 s each.
  engine::Time::SetFixedFrameStep(0.25);
  StartDevice(port);
  std::vector<int> rerunFrames;
  int calls = NetLog::DebugDataProc::ConnectCalls();
  ASSERT_EQ(calls, 1);
  // 70 frames make 17.5 s, enough for both waits, which may take 6.25 s and 8.25 s at most.
  for (int frame = 1; frame <= 70; ++frame) {
    engine::Player::Frame();
    if (NetLog::DebugDataProc::ConnectCalls() != calls) {
      calls = NetLog::DebugDataProc::ConnectCalls();
      rerunFrames.push_back(frame);
    }
  }
  // 6 s of link-down time counted from the first update (one frame before the loop), then 8 s.
  ASSERT_EQ(rerunFrames.size(), 2u);
  // Each pair of bounds leaves one possible frame, because the wait must be exceeded and not just
  // reached. The first rerun falls on frame 24, as (24 + 1) * 0.25 = 6.25. The second comes 33
  // frames later, 8.25 s, on frame 57.
  EXPECT_GT((rerunFrames[0] + 1) * 0.25, 6.0);
  EXPECT_LE((rerunFrames[0] + 1) * 0.25, 6.25);
  EXPECT_GT((rerunFrames[1] - rerunFrames[0]) * 0.25, 8.0);
  EXPECT_LE((rerunFrames[1] - rerunFrames[0]) * 0.25, 8.25);

  engine::Time::setTimeScale(0);  // the countdown counts scaled time
  // 80 frames would be 20 s of unscaled time, well past either wait, so a countdown that ignored
  // the scale would rerun Connect here.
  for (int frame = 0; frame < 80; ++frame) engine::Player::Frame();
  EXPECT_EQ(NetLog::DebugDataProc::ConnectCalls(), calls);
  engine::Time::setTimeScale(1);
}

TEST_F(ConsoleTest, LogsALinkCannotTakeAreCountedAndReportedOnce) {
  uint16_t port;
  {
    engine::ReliableUdp probe;  // a port nothing listens on: the link stays connecting
    ASSERT_TRUE(probe.Open("127.0.0.1", 0, 1));
    port = probe.LocalPort();
  }
  StartDevice(port);
  // The connecting link keeps 256 sends; the device name took one.
  for (int i = 0; i < 300; ++i) engine::Log::Error("early " + std::to_string(i));
  // Of the 256 places one went to the device name, which leaves 255 for logs, and 300 - 255 = 45.
  // The total is reached some time after the logging calls return, hence the wait.
  ASSERT_TRUE(WaitFor([] { return NetLog::DebugDataProc::DroppedLogs() == 45; }));
  ASSERT_TRUE(WaitFor([] { return engine::Log::Contains("log entries not forwarded"); }));
  engine::Log::Error("one more");
  // This drop happens after the warning has been written, so it would bring out a second report if
  // there were one for each drop.
  ASSERT_TRUE(WaitFor([] { return NetLog::DebugDataProc::DroppedLogs() == 46; }));
  int reports = 0;
  for (const auto& w : engine::Log::Messages(engine::LogType::Warning)) reports += w.find("not forwarded") != std::string::npos;
  EXPECT_EQ(reports, 1);
}

TEST_F(ConsoleTest, DestroyingTheRuntimeReleasesTheModuleAndJoinsTheThread) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  auto* console = runtime->gameObject()->GetComponent<NetLog::DebugRuntime>();
  ASSERT_NE(console, nullptr);
  ASSERT_TRUE(NetLog::DebugModule::Running());
  const auto started = std::chrono::steady_clock::now();
  engine::Object::Destroy(console);
  // The destroy request takes effect in this frame, so the time measured covers the shutdown and
  // the join of the console's thread. The bound of one second catches a join that has to sit out a
  // long wait.
  engine::Player::Frame();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(morvane::Framework::ZFBase::GetModule<NetLog::DebugModule>(), nullptr);
  EXPECT_EQ(NetLog::DebugModule::Running(), nullptr);
  // What stayed behind sends nothing without the module.
  const std::size_t before = tool.Messages().size();
  // The log path and RecordLua can still be called after the module has gone. Both have to return
  // without sending or failing.
  engine::Log::Error("after");
  NetLog::DebugDataProc::RecordLua("late");
  // The user object is still reachable after shutdown but reports no connection, so code that asks
  // for it does not get null here.
  EXPECT_FALSE(NetLog::DebugDataProc::user()->Connected());
  EXPECT_EQ(tool.Messages().size(), before);
}

TEST_F(ConsoleTest, StartUpNeedsAValidKeyAndAnAddress) {
  ASSERT_TRUE(tool.Listen("127.0.0.1", 0, ConsoleKey));
  // The four keys with text each break the format in their own way: uppercase digits, seven digits
  // instead of eight, no 0x prefix, and a last character that is not hexadecimal.
  for (const std::string key : {"", "0x5EED1E55", "0x5eed1e5", "5eed1e55xx", "0x5eed1e5g"}) {
    SCOPED_TRACE(key);
    // This also clears the log, so the message found below belongs to the current key and not to
    // the one before it.
    ResetAll();
    StartDevice(tool.Port(), key);
    EXPECT_TRUE(engine::Log::Contains("debug console: no valid connection key"));
    EXPECT_FALSE(NetLog::DebugModule::Running());
    // An empty key would be found in any entry, so that case searches for a control character
    // instead.
    EXPECT_FALSE(engine::Log::Contains(key.empty() ? "\x01" : key));  // the key is never logged
  }
  ResetAll();
  runtime = nullptr;
  // The steps of StartDevice are repeated by hand because that helper fills in ServerIP, which has
  // to stay unset here.
  auto* object = engine::GameObject::Create("runtime");
  auto* r = object->AddComponent<ZFRuntime>();
  r->setting.OpenDebug = true;
  r->setting.ConnectionKey = ConsoleKey;  // no ServerIP
  engine::Player::Frame();
  r->StartDebug();
  engine::Player::Frame();
  EXPECT_FALSE(NetLog::DebugModule::Running());
  EXPECT_TRUE(NetLog::StringDataProc::ProLua());  // step 1 ran
}

TEST_F(ConsoleTest, ConnectTakesDottedIPv4Only) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  const auto endpoint = NetLog::DebugDataProc::serverIP();
  for (const std::string ip : {"localhost", "::1", "127.0.0.1.5", ""}) NetLog::DebugDataProc::Connect(ip, 80);
  // Ports are passed as wider integers and checked for range. Cut down to 16 bits, 70000 would
  // become 4464 and look like a usable port.
  NetLog::DebugDataProc::Connect("127.0.0.1", 70000);
  NetLog::DebugDataProc::Connect("127.0.0.1", -1);
  EXPECT_EQ(NetLog::DebugDataProc::serverIP(), endpoint);
  // The single call counted is the one from start-up; refused calls leave both the endpoint and
  // the counter as they were.
  EXPECT_EQ(NetLog::DebugDataProc::ConnectCalls(), 1);
}

TEST_F(ConsoleTest, IncomingLinksNeedTheKeyAndRoom) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  auto server = NetLog::DebugModule::Running();
  // The device accepts links on the same server it connects out with, so a tool can also dial in
  // on this port.
  const uint16_t devicePort = server->LocalPort();

  tools::DebugTool wrong;
  // The key is well formed and merely different, so it is the mismatch that gets the link refused,
  // not the parser.
  ASSERT_TRUE(wrong.Listen("127.0.0.1", 0, "0x00000001"));
  ASSERT_TRUE(wrong.ConnectTo("127.0.0.1", devicePort));
  ASSERT_TRUE(WaitFor([&] { return wrong.Lost() == 1; }));

  tools::DebugTool second;
  ASSERT_TRUE(second.Listen("127.0.0.1", 0, ConsoleKey));
  ASSERT_TRUE(second.ConnectTo("127.0.0.1", devicePort));
  ASSERT_TRUE(WaitFor([&] { return !second.Messages().empty(); }));
  EXPECT_EQ(second.Messages()[0].Text(), "test-device");

  // Lowering the limit while links are up leaves no room for another. The third tool has the right
  // key and is still lost, just like the one with the wrong key.
  server->UserBufferCount = 1;  // the device's own link to the tool fills it
  tools::DebugTool third;
  ASSERT_TRUE(third.Listen("127.0.0.1", 0, ConsoleKey));
  ASSERT_TRUE(third.ConnectTo("127.0.0.1", devicePort));
  ASSERT_TRUE(WaitFor([&] { return third.Lost() == 1; }));
  // A refused link is not even told the device name, which an accepted one gets as its first
  // message.
  EXPECT_TRUE(third.Messages().empty());
  EXPECT_TRUE(wrong.Messages().empty());
}

TEST_F(ConsoleTest, MalformedPacketsChangeNothing) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  // Eleven bytes, one short of the 12-byte header.
  Bytes shortPacket(11, 6);
  Bytes withError(NetLog::DebugNetMsg::Size);
  // Apart from the 1 in its third field, which is 0 in a normal message, this is the header of a
  // text message with command 2.
  NetLog::DebugNetMsg{6, 130, 1, 2, 1}.Write(withError.data());
  Bytes otherKind(NetLog::DebugNetMsg::Size);
  NetLog::DebugNetMsg{7, 130, 0, 2, 2}.Write(otherKind.data());
  ASSERT_TRUE(tool.SendRaw(shortPacket));
  ASSERT_TRUE(tool.SendRaw(withError));
  ASSERT_TRUE(tool.SendRaw(otherKind));
  ASSERT_TRUE(tool.SendText(2, "status"));  // the one that counts, after the others on one channel
  ASSERT_TRUE(WaitFor([] { return NetLog::DebugNetMissionTask::Count() >= 1; }));
  // Accepted packets queue a task for the main thread. A count of exactly 1 therefore means that
  // the three packets sent earlier queued nothing.
  EXPECT_EQ(NetLog::DebugNetMissionTask::Count(), 1);
}

TEST_F(ConsoleTest, LuaTextRunsOnTheClientStateAndErrorsAreLogged) {
  // ExeLua needs neither a link nor the module, so no device is started. Without a LuaClient it
  // logs the fact and returns.
  NetLog::DebugRuntime::ExeLua("x = 1");
  EXPECT_TRUE(engine::Log::Contains("no Lua client"));
  auto* client = engine::GameObject::Create("lua")->AddComponent<engine::lua::LuaClient>();
  ASSERT_NE(client->luaState(), nullptr);
  NetLog::DebugRuntime::ExeLua("answer = 6 * 7");
  EXPECT_EQ(client->luaState()->Globals().Get<int>("answer"), 42);
  // Empties the log so that the single error counted below can only come from the failing chunk.
  engine::Log::Clear();
  NetLog::DebugRuntime::ExeLua("error('kaputt')");
  const auto errors = engine::Log::Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("kaputt"), std::string::npos);
  EXPECT_NE(errors[0].find("traceback"), std::string::npos);
}

TEST_F(ConsoleTest, ABurstOfErrorsAllArrive) {
  StartToolAndDevice();
  ASSERT_TRUE(WaitMessages(DeviceName(), 2));
  // Far more than the 256 sends that a connecting link keeps. This link is already up, so not one
  // entry may be dropped.
  constexpr int N = 10000;
  // The entries come from a thread other than the one that steps frames, so forwarding must not
  // depend on the caller's thread.
  std::thread writer([] {
    for (int i = 0; i < N; ++i) engine::Log::Error("burst " + std::to_string(i));
  });
  writer.join();
  ASSERT_TRUE(WaitFor([&] { return Matching(Channel(8, 129, 0)).size() >= std::size_t(N); }, std::chrono::seconds(60)));
  EXPECT_EQ(NetLog::DebugDataProc::DroppedLogs(), 0);
  const auto got = Matching(Channel(8, 129, 0));
  // The last entry written is also the last received, which shows that the end of the burst kept
  // its place.
  EXPECT_EQ(DataSet::Decode<DataSet::EngineLog>(got.back().payload).condition(), "burst " + std::to_string(N - 1));
}

}  // namespace
}  // namespace morvane::test
