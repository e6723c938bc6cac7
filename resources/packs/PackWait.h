#pragma once
// Registers a wait of the pack caches in the wait-until table. The table holds a fixed number of
// pending waits and refuses one more by raising; a large world's first frame can reach that. The
// request then stays unanswered, exactly as a wait the table dropped after its budget, and the
// refusal is logged once per frame instead of reaching the requester.
#include <cstdint>

#include "framework/core/MissionTask.h"

namespace ZFramework::Data {

// True when the wait was registered.
bool WaitOrDrop(morvane::Utils::MissionTask::Predicate func, int32_t assetIndex,
                morvane::Utils::MissionTask::Callback callback, int32_t tag);

// Tests: the next refusal is logged again.
void ResetWaitLogForTests();

}  // namespace ZFramework::Data
