/*
 * Hands work to the main thread through one locked queue: WaitMainCall adds a message with its
 * handler, and MainUpdate runs what has gathered.
 */
#include "debugconsole/link/DebugNetMissionTask.h"

#include <utility>

namespace NetLog {

morvane::Collections::LockQueue<Mission>& DebugNetMissionTask::missions() {
  static morvane::Collections::LockQueue<Mission> queue(InitialCapacity);
  return queue;
}

void DebugNetMissionTask::WaitMainCall(std::function<void(DebugMsg&)> call, DebugMsg msg) {
  missions().Enqueue(Mission{std::move(msg), std::move(call)});
}

void DebugNetMissionTask::MainUpdate() {
  auto& queue = missions();
  // The count is taken once, so missions queued by a running handler wait for the next update.
  for (int32_t n = queue.Count(); n > 0; --n) {
    Mission mission = queue.Dequeue();
    if (!mission.call) continue;
    // An exception ends only its own mission; the rest still run.
    try {
      mission.call(mission.msg);
    } catch (...) {
    }
  }
}

int32_t DebugNetMissionTask::Count() { return missions().Count(); }

void DebugNetMissionTask::ResetForTests() {
  auto& queue = missions();
  while (queue.Count() > 0) queue.Dequeue();
}

}  // namespace NetLog
