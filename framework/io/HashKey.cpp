#include "framework/io/HashKey.h"

#include "framework/strings/StringSpan.h"

namespace morvane::VirtualSystem {

int32_t HashKey::Hash(std::string_view str) {
  return Hash(str, 0, static_cast<int>(str.size()));
}

// Slices outside the string are cut to it, so a bad slice hashes what it covers instead of
// failing.
int32_t HashKey::Hash(std::string_view str, int start, int len) {
  if (start < 0 || len <= 0 || static_cast<std::size_t>(start) > str.size())
    return Framework::StringSpan::Hash({}, 0, 0);
  auto available = static_cast<int>(str.size()) - start;
  return Framework::StringSpan::Hash(str, start, len < available ? len : available);
}

}  // namespace morvane::VirtualSystem
