/*
 * Gives console tests a clean start and a linked pair of tool and device. ConsoleTest clears the
 * shared static state before and after each test; StartToolAndDevice opens the tool on a free port
 * and passes that port to StartDevice. Channel builds predicates that Matching and WaitMessages
 * apply to what the tool has received.
 */
#pragma once
// The debug console on loopback: a DebugTool listening with a key, and the device side started
// through the framework runtime as the scripts start it, frames stepped by the player loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/bundles/ABManager.h"
#include "debugconsole/DebugDataProc.h"
#include "debugconsole/DebugModule.h"
#include "debugconsole/StringDataProc.h"
#include "debugconsole/link/DebugNetMissionTask.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/Time.h"
#include "framework/core/ZFBase.h"
#include "startup/ZFRuntime.h"
#include "startup/lua/LuaFileLoader.h"
#include "tests/support/StepFrames.h"
#include "tools/debugtool/DebugTool.h"

namespace morvane::test {

inline const std::string ConsoleKey = "0x5eed1e55";

inline void ResetConsole() {
  NetLog::DebugModule::ResetForTests();
  NetLog::DebugDataProc::ResetForTests();
  NetLog::DebugNetMissionTask::ResetForTests();
  NetLog::StringDataProc::ResetForTests();
  ABManager::LoadRecord = nullptr;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    engine::SystemInfo::State().deviceName = "test-device";
  }
  void TearDown() override {
    tool.Stop();
    ResetAll();
  }
  static void ResetAll() {
    engine::Player::Reset();
    morvane::Framework::ZFBase::ResetForTests();
    ZFRuntime::ResetForTests();
    LuaFileLoader::ResetForTests();
    ResetConsole();
    engine::Log::Reset();
    engine::SystemInfo::Reset();
    // Undoes a step fixed by a test, such as 0.25 s per frame, which would otherwise carry over
    // into the next test's timing.
    engine::Time::SetFixedFrameStep(0);
  }

  // The runtime, started, with the console pointed at port and started.
  ZFRuntime* StartDevice(uint16_t port, const std::string& key = ConsoleKey) {
    runtime = engine::GameObject::Create("runtime")->AddComponent<ZFRuntime>();
    runtime->setting.OpenDebug = true;
    runtime->setting.ServerIP = "127.0.0.1";
    runtime->setting.ServerPort = port;
    runtime->setting.ConnectionKey = key;
    // The settings are complete before this frame, and StartDebug comes after it. The frame after
    // StartDebug gives the console its first update, so countdowns are already one frame old when
    // the caller goes on.
    engine::Player::Frame();
    runtime->StartDebug();
    engine::Player::Frame();
    return runtime;
  }
  void StartToolAndDevice() {
    // ASSERT_TRUE leaves by a plain return, so a helper that uses it has to return void.
    ASSERT_TRUE(tool.Listen("127.0.0.1", 0, ConsoleKey));
    StartDevice(tool.Port());
  }

  using Pred = std::function<bool(const tools::ToolMessage&)>;
  std::vector<tools::ToolMessage> Matching(const Pred& pred) const {
    std::vector<tools::ToolMessage> out;
    for (auto& m : tool.Messages())
      if (pred(m)) out.push_back(m);
    return out;
  }
  // Steps frames until at least n messages match.
  bool WaitMessages(const Pred& pred, std::size_t n = 1) {
    // The count covers everything the tool has received so far, not just what follows the call.
    // After a relink, for example, a test waits for 4 device names, not 2.
    return StepFramesUntil([&] { return Matching(pred).size() >= n; });
  }
  static Pred Channel(uint8_t dataType, uint8_t cmdType, uint32_t cmd) {
    return [=](const tools::ToolMessage& m) {
      return m.header.DataType == dataType && m.header.CmdType == cmdType && m.header.Cmd == cmd;
    };
  }
  static Pred DeviceName() { return Channel(6, 130, 0); }

  tools::DebugTool tool;
  ZFRuntime* runtime = nullptr;
};

}  // namespace morvane::test
