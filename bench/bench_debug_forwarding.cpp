// The cost of the remote debug console on the threads that log, against the same logs with no
// console, in the same run:
//   Info with the console up (not relayed, so not forwarded) against Info with no console;
//   an error of 100 bytes with a 1 KiB trace forwarded to a draining loopback tool (the logging
//   thread only queues it; the network thread encodes and sends) against the same error with no
//   console. Between batches the benchmark waits until the tool has everything, untimed.
// BM_Burst logs 10,000 errors at once and reports how many reached the tool and how many the
// console counted as lost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "bench/BenchRatio.h"
#include "debugconsole/DebugDataProc.h"
#include "debugconsole/DebugModule.h"
#include "engine/core/Log.h"
#include "framework/core/ZFBase.h"
#include "tools/debugtool/DebugTool.h"

namespace {

const std::string Key = "0x0badc0de";
const std::string Text(100, 'e');
const std::string Trace(1024, 't');

struct Console {
  morvane::tools::DebugTool tool;
  std::shared_ptr<NetLog::DebugModule> module;

  Console() {
    tool.SetKeepMessages(false);
    tool.Listen("127.0.0.1", 0, Key);
    module = morvane::Framework::ZFBase::AddModule<NetLog::DebugModule>();
    module->socket = std::make_unique<engine::ReliableUdp>();
    module->connectionKey = Key;
    module->Run(false);
    NetLog::DebugModule::SetDeviceName("bench");
    NetLog::DebugDataProc::Connect("127.0.0.1", tool.Port());
    // Up once the device name of the connected event arrived.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tool.ReceivedCount() < 2 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void Up() { NetLog::DebugDataProc::OpenLog(); }
  static void Down() { NetLog::DebugDataProc::CloseLog(); }
  // Waits until the tool has received `count` messages (or 30 s passed).
  void Drain(int64_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tool.ReceivedCount() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
};

Console& TheConsole() {
  static Console console;
  return console;
}

void Quiet() { engine::Log::Clear(); }

void BM_InfoNoConsole(benchmark::State& state) {
  TheConsole().Down();
  Quiet();
  for (auto _ : state) engine::Log::Info("a line the game writes every frame");
}

void BM_InfoConsole(benchmark::State& state) {
  TheConsole().Up();
  Quiet();
  for (auto _ : state) engine::Log::Info("a line the game writes every frame");
  Console::Down();
}

void BM_ErrorNoConsole(benchmark::State& state) {
  TheConsole().Down();
  Quiet();
  for (auto _ : state) engine::Log::Write(engine::LogType::Error, Text, Trace);
}

void BM_ErrorConsole(benchmark::State& state) {
  Console& console = TheConsole();
  console.Up();
  Quiet();
  int64_t expected = console.tool.ReceivedCount();
  int batch = 0;
  for (auto _ : state) {
    engine::Log::Write(engine::LogType::Error, Text, Trace);
    ++expected;
    if (++batch == 1000) {
      state.PauseTiming();
      console.Drain(expected);
      batch = 0;
      state.ResumeTiming();
    }
  }
  console.Drain(expected);
  Console::Down();
  state.counters["lost"] = static_cast<double>(NetLog::DebugDataProc::DroppedLogs());
}

void BM_Burst(benchmark::State& state) {
  Console& console = TheConsole();
  console.Up();
  for (auto _ : state) {
    const int64_t before = console.tool.ReceivedCount();
    const int64_t lostBefore = NetLog::DebugDataProc::DroppedLogs();
    for (int i = 0; i < 10000; ++i) engine::Log::Write(engine::LogType::Error, Text, Trace);
    const int64_t lost = NetLog::DebugDataProc::DroppedLogs() - lostBefore;
    console.Drain(before + 10000 - lost);
    state.counters["arrived"] = static_cast<double>(console.tool.ReceivedCount() - before);
    state.counters["lost"] = static_cast<double>(lost);
  }
  Console::Down();
}

BENCHMARK(BM_InfoNoConsole);
BENCHMARK(BM_InfoConsole);
BENCHMARK(BM_ErrorNoConsole);
BENCHMARK(BM_ErrorConsole);
BENCHMARK(BM_Burst)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int rc = morvane::bench::RunWithRatios(argc, argv,
                                               {{"BM_InfoConsole", "BM_InfoNoConsole"},
                                                {"BM_ErrorConsole", "BM_ErrorNoConsole"}});
  TheConsole().module->Dispose();
  TheConsole().tool.Stop();
  return rc;
}
