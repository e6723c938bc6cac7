#pragma once
// The occupancy of one 8 × 8 block of atlas cells in one 64-bit word: byte r (bits 8r to 8r + 7)
// is row r, bit c of that byte is column c, and a set bit is a used cell. The same word can be
// seen as two 32-bit, four 16-bit or eight 8-bit parts (little-endian order).
#include <cstdint>

namespace morvane::Framework {

struct SpaceState {
  uint64_t state = 0;

  static constexpr uint64_t kFull = ~uint64_t{0};

  uint32_t states0(int i) const { return static_cast<uint32_t>(state >> (32 * i)); }
  uint16_t states1(int i) const { return static_cast<uint16_t>(state >> (16 * i)); }
  uint8_t states2(int i) const { return static_cast<uint8_t>(state >> (8 * i)); }
  bool IsFull() const { return state == kFull; }
  bool Used(int column, int row) const { return (state >> (8 * row + column)) & 1u; }
};

static_assert(sizeof(SpaceState) == 8);

}  // namespace morvane::Framework
