#pragma once
// Deterministic filler bytes for fixtures: the same (size, seed) always gives the same content,
// and different offsets differ, so a shifted, truncated or doubled body never compares equal.
#include <cstddef>
#include <cstdint>
#include <string>

namespace morvane::test {

inline std::string TestBytes(std::size_t size, uint32_t seed = 1) {
  std::string out(size, '\0');
  uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

}  // namespace morvane::test
