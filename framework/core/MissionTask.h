#pragma once
// The frame-polled wait-until table: a cache that started an asynchronous load registers a
// predicate over its slot index and a completion callback; the per-frame runtime polls the
// table once a frame and calls back on the main thread as soon as the predicate holds. A wait
// that does not complete within its frame budget is dropped without a call. Main thread only.
#include <array>
#include <cstdint>
#include <functional>

namespace morvane::Utils {

class MissionTask {
 public:
  using Predicate = std::function<bool(int32_t)>;
  using Callback = std::function<void(int32_t tag, int32_t index)>;

  struct Mission {
    Predicate func;
    Callback callback;  // may be empty
    int32_t aid = 0;    // the caller's slot index
    int32_t cid = 0;    // the caller's tag
    int32_t add = 0;    // remaining frame budget
    bool done = false;
  };

  static constexpr int32_t Capacity = 2048;
  static constexpr int32_t Budget = 600;

  // Appends a wait. With Capacity waits pending it throws std::out_of_range and stores
  // nothing; an empty predicate is refused with std::invalid_argument.
  static void WaitUntil(Predicate func, int32_t assetIndex, Callback callback, int32_t tag);

  // The per-frame poll. Predicates and callbacks are not guarded: an exception ends the pass
  // at that entry and reaches the caller. Entries that finished earlier in the interrupted
  // pass are removed all the same, and an entry is marked finished before its callback runs,
  // so no callback is ever made twice. A predicate that keeps throwing is dropped once its
  // budget is spent, so it cannot hold up the table for ever.
  static void MainUpdate();

  // Entries in use.
  static int32_t Max();
  static void ResetForTests();

 private:
  static void Compact();
  static std::array<Mission, Capacity>& missions();
  static inline int32_t max_ = 0;
  static inline bool polling_ = false;
};

}  // namespace morvane::Utils
