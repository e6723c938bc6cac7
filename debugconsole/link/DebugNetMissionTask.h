#pragma once
// Hands received messages from the network thread to the main thread: any thread queues, the
// main thread drains what was queued when its drain began.
#include <functional>

#include "debugconsole/link/DebugMsg.h"
#include "framework/core/LockQueue.h"

namespace NetLog {

class DebugNetMissionTask {
 public:
  static constexpr int32_t InitialCapacity = 256;

  static void WaitMainCall(std::function<void(DebugMsg&)> call, DebugMsg msg);
  // Runs the missions queued when it starts, in arrival order. A mission that throws is dropped
  // without a log; one without a handler is skipped.
  static void MainUpdate();
  static int32_t Count();
  static void ResetForTests();

 private:
  static morvane::Collections::LockQueue<Mission>& missions();
};

}  // namespace NetLog
