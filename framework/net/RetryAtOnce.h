#pragma once
// The downloads start-up cannot go on without (the version document, the Lua template list and
// zips, the language strings, the asset lists) are repeated at once, without delay and without
// limit, until they succeed. They all repeat through here, so each kind is counted by its label
// and tests can see the repeats. Main thread only.
#include <cstdint>
#include <functional>
#include <string_view>

namespace morvane::Framework {

class RetryAtOnce {
 public:
  // Counts one repeat of `what` and runs the next attempt.
  static void Again(std::string_view what, const std::function<void()>& attempt);
  // Repeats of `what` so far.
  static int32_t Count(std::string_view what);
  static void Reset();
};

}  // namespace morvane::Framework
