/*
 * Keeps pending waits packed at the front of a fixed table. WaitUntil appends at max_, MainUpdate
 * polls in order and marks finished entries, and Compact removes them after the loop, so entries
 * stay put while it runs.
 */
#include "framework/core/MissionTask.h"

#include <stdexcept>
#include <utility>

namespace morvane::Utils {

std::array<MissionTask::Mission, MissionTask::Capacity>& MissionTask::missions() {
  static std::array<Mission, Capacity> table;
  return table;
}

void MissionTask::WaitUntil(Predicate func, int32_t assetIndex, Callback callback, int32_t tag) {
  if (max_ >= Capacity) throw std::out_of_range("wait-until table is full");
  if (!func) throw std::invalid_argument("wait-until needs a predicate");
  missions()[max_] = Mission{std::move(func), std::move(callback), assetIndex, tag, Budget, false};
  ++max_;
}

void MissionTask::MainUpdate() {
  // A callback that polls the table again would compact it under the running pass.
  if (polling_) return;
  // Waits added by a callback land at or beyond n and are first polled in the next pass.
  const int32_t n = max_;
  if (n <= 0) return;
  polling_ = true;
  bool finished = false;
  auto& table = missions();
  try {
    for (int32_t i = 0; i < n; ++i) {
      Mission& m = table[i];
      // Counted down before the predicate runs: from 600, the 601st poll reaches -1 and is the
      // last, though a wait ready on it still gets its callback.
      m.add -= 1;
      bool ready;
      try {
        ready = m.func(m.aid);
      } catch (...) {
        if (m.add < 0) m.done = true;
        throw;
      }
      if (ready) {
        m.done = true;
        finished = true;
        if (m.callback) m.callback(m.cid, m.aid);
      } else if (m.add < 0) {
        m.done = true;
        finished = true;
      }
    }
  } catch (...) {
    Compact();
    polling_ = false;
    throw;
  }
  if (finished) Compact();
  polling_ = false;
}

void MissionTask::Compact() {
  auto& table = missions();
  const int32_t m = max_;
  int32_t kept = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (table[i].done) continue;
    if (kept != i) table[kept] = std::move(table[i]);
    ++kept;
  }
  // Resetting the vacated slots releases what their function objects captured.
  for (int32_t i = kept; i < m; ++i) table[i] = Mission{};
  max_ = kept;
}

int32_t MissionTask::Max() { return max_; }

void MissionTask::ResetForTests() {
  auto& table = missions();
  for (int32_t i = 0; i < max_; ++i) table[i] = Mission{};
  max_ = 0;
  polling_ = false;
}

}  // namespace morvane::Utils
