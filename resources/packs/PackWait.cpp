/*
 * Passes waits on to the wait-until table and turns its refusal, an out_of_range exception, into a
 * false result and at most one log entry per frame.
 */
#include "resources/packs/PackWait.h"

#include <stdexcept>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace ZFramework::Data {

namespace {
// Frame of the last logged refusal; -1 comes before any frame, so the first refusal is logged.
int lastLoggedFrame = -1;
}

bool WaitOrDrop(morvane::Utils::MissionTask::Predicate func, int32_t assetIndex,
                morvane::Utils::MissionTask::Callback callback, int32_t tag) {
  try {
    morvane::Utils::MissionTask::WaitUntil(std::move(func), assetIndex, std::move(callback), tag);
    return true;
  } catch (const std::out_of_range&) {
    const int frame = engine::Time::frameCount();
    if (frame != lastLoggedFrame) {
      lastLoggedFrame = frame;
      engine::Log::Error("wait-until table is full: pack requests of this frame stay unanswered");
    }
    return false;
  }
}

void ResetWaitLogForTests() { lastLoggedFrame = -1; }

}  // namespace ZFramework::Data
