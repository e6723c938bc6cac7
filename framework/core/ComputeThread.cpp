/*
 * Runs registered callbacks on one worker thread, paced by two frame counters. AddFrameMission
 * stores a callback under the spin lock and starts the worker if none is joinable. Compute, hooked
 * into the late list, raises mainFrame and signals the event; Run compares the counters and either
 * waits or makes a pass through Execute. Dispose ends the loop and joins the thread.
 */
#include "framework/core/ComputeThread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/AutoResetEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SpinLock.h"
#include "framework/core/EventRuntime.h"

namespace {

struct ComputeState {
  engine::SpinLock spin;
  std::vector<ComputeThread::Mission> actions;  // guarded by spin

  std::vector<ComputeThread::Mission> computing;  // the worker's copy

  // Main thread only.
  std::thread thread;
  std::shared_ptr<engine::AutoResetEvent> are;

  std::atomic<int32_t> mainFrame{0};
  std::atomic<int32_t> subFrame{0};
  std::atomic<bool> running{false};

  void StopAndJoin() {
    // Cleared before the signal, so the woken worker finds it false at the loop's condition and
    // ends.
    running.store(false);
    if (thread.joinable()) {
      if (thread.get_id() == std::this_thread::get_id()) return;  // from a mission: joined later
      are->Set();
      thread.join();
    }
    are.reset();
  }
  ~ComputeState() { StopAndJoin(); }
};

ComputeState& S() {
  static ComputeState state;
  return state;
}

}  // namespace

void ComputeThread::AddFrameMission(Mission mission) {
  auto& s = S();
  {
    std::lock_guard lock(s.spin);
    if (std::find(s.actions.begin(), s.actions.end(), mission) != s.actions.end()) return;
    s.actions.push_back(std::move(mission));
  }
  if (!s.thread.joinable()) Start();
}

void ComputeThread::Start() {
  auto& s = S();
  if (s.thread.joinable()) return;
  s.computing.reserve(InitialSlots);
  s.are = std::make_shared<engine::AutoResetEvent>(false);
  // Set before the thread runs, so that a Dispose that comes first is never overwritten.
  s.running.store(true);
  s.thread = std::thread(Run);
  // The name shows in debuggers and profilers. The priority stays the default: raising it above
  // normal needs privileges an app does not have.
  pthread_setname_np(s.thread.native_handle(), "Compute");
  // Both lists refuse equal callbacks, so a restart on the same runtime adds no second hook.
  auto* runtime = EventRuntime::Instance();
  runtime->AddLateUpdate(Mission::Of<&ComputeThread::Compute>());
  runtime->AddDispose(Mission::Of<&ComputeThread::Dispose>());
}

void ComputeThread::Run() {
  auto& s = S();
  auto event = s.are;  // written by Start before the thread began
  do {
    if (s.mainFrame.load() == s.subFrame.load()) {
      // A signal left from a frame already covered returns at once; the counters are still equal,
      // so the loop waits again.
      event->Wait();
    } else {
      Execute();
      // Stores the current count: a pass begun at frame 5 and ended at frame 7 stores 7, so 6 and
      // 7 get no pass.
      s.subFrame.store(s.mainFrame.load());
    }
  } while (s.running.load());
}

void ComputeThread::Execute() {
  auto& s = S();
  {
    std::lock_guard lock(s.spin);
    // Copied so that missions run without the lock; one may then call AddFrameMission itself.
    s.computing.assign(s.actions.begin(), s.actions.end());
  }
  for (const auto& mission : s.computing) {
    // An exception leaving the thread's function would terminate the process.
    try {
      mission();
    } catch (const std::exception& e) {
      engine::Log::Error(engine::MessageAndTrace(e));
    } catch (...) {
      engine::Log::Error("unknown exception in a compute mission");
    }
  }
  s.computing.clear();
}

void ComputeThread::Compute() {
  auto& s = S();
  // Raised before the signal; otherwise the worker could wake, see equal counters and sleep
  // through this frame.
  s.mainFrame.fetch_add(1);
  if (s.are) s.are->Set();
}

void ComputeThread::Dispose() { S().StopAndJoin(); }

void ComputeThread::ResetForTests() {
  auto& s = S();
  s.StopAndJoin();
  {
    std::lock_guard lock(s.spin);
    s.actions.clear();
  }
  s.mainFrame.store(0);
  s.subFrame.store(0);
}

int32_t ComputeThread::MissionCount() {
  auto& s = S();
  std::lock_guard lock(s.spin);
  return static_cast<int32_t>(s.actions.size());
}

bool ComputeThread::WorkerRunning() { return S().thread.joinable(); }
int32_t ComputeThread::MainFrame() { return S().mainFrame.load(); }
int32_t ComputeThread::SubFrame() { return S().subFrame.load(); }
