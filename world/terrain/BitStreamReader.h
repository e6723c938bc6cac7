#pragma once
// Reads values of 1 to 8 bits from a byte buffer, least significant bits of each byte first.
// Reads that would need bytes past the end of the buffer (or start past it) give the skip
// value 15, so a cell stream that runs off the end of the data decodes as gaps; a width outside
// 1 to 8 gives 0 and moves nothing.
#include <array>
#include <cstdint>
#include <span>

namespace ZRender {

class BitStreamReader {
 public:
  static constexpr int NumberOfBitsInByte = 8;
  static constexpr uint32_t SkipValue = 15;
  static constexpr std::array<uint8_t, 9> BitMask{0, 1, 3, 7, 15, 31, 63, 127, 255};

  void Reset(std::span<const uint8_t> buffer, int64_t pos);
  uint32_t Read(int bits);

  std::span<const uint8_t> m_buffer;
  int m_currentBits = NumberOfBitsInByte;
  int64_t m_bufPos = 0;
};

}  // namespace ZRender
