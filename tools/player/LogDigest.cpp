/*
 * Folds log lines that differ only in their numbers into one counted entry, found through a map
 * from kind to position in the arrival-ordered list.
 */
#include "tools/player/LogDigest.h"

namespace morvane::tools {

std::string LogDigest::KindOf(std::string_view line) {
  std::string key;
  key.reserve(line.size());
  bool inDigits = false;
  for (char c : line) {
    const bool digit = c >= '0' && c <= '9';
    if (digit && !inDigits) key.push_back('#');
    if (!digit) key.push_back(c);
    inDigits = digit;
  }
  return key;
}

void LogDigest::Add(std::string_view line) {
  ++total_;
  // The size before the push is the position the new entry gets.
  auto [it, inserted] = index_.try_emplace(KindOf(line), entries_.size());
  if (inserted) entries_.push_back({std::string(line), 0});
  ++entries_[it->second].count;
}

}  // namespace morvane::tools
