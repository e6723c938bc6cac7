// Any byte string either is refused or normalises to a relative name that cannot climb out of
// its folder and normalises to itself again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/io/SafePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  auto out = morvane::SafePath::Normalize(name);
  if (!out) return 0;
  std::string_view s = *out;
  if (s.empty() || s.front() == '/' || s.back() == '/') std::abort();
  if (s.find('\\') != s.npos || s.find(':') != s.npos || s.find("//") != s.npos) std::abort();
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == s.npos) end = s.size();
    auto segment = s.substr(start, end - start);
    if (segment == ".." || segment == ".") std::abort();
    start = end + 1;
  }
  auto again = morvane::SafePath::Normalize(s);
  if (!again || *again != s) std::abort();
  return 0;
}
