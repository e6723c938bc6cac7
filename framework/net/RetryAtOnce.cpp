/*
 * Keeps one count per label in a map built on first use; Again raises the count and runs the
 * attempt directly on the caller's stack.
 */
#include "framework/net/RetryAtOnce.h"

#include <map>
#include <string>

namespace morvane::Framework {
namespace {

std::map<std::string, int32_t, std::less<>>& Counts() {
  static std::map<std::string, int32_t, std::less<>> counts;
  return counts;
}

}  // namespace

void RetryAtOnce::Again(std::string_view what, const std::function<void()>& attempt) {
  auto& counts = Counts();
  // The transparent comparator lets find take the view without building a string.
  auto it = counts.find(what);
  if (it == counts.end()) it = counts.emplace(std::string(what), 0).first;
  // Counted first, since the attempt may itself call Again.
  ++it->second;
  if (attempt) attempt();
}

int32_t RetryAtOnce::Count(std::string_view what) {
  auto& counts = Counts();
  auto it = counts.find(what);
  return it == counts.end() ? 0 : it->second;
}

void RetryAtOnce::Reset() { Counts().clear(); }

}  // namespace morvane::Framework
