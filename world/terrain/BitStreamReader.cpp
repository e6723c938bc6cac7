/*
 * Cuts small values out of a byte span with a cursor made of a byte position and the number of
 * bits still unread in that byte; Reset places the cursor and Read moves it on.
 */
#include "world/terrain/BitStreamReader.h"

namespace ZRender {

void BitStreamReader::Reset(std::span<const uint8_t> buffer, int64_t pos) {
  m_buffer = buffer;
  m_currentBits = NumberOfBitsInByte;
  m_bufPos = pos;
}

uint32_t BitStreamReader::Read(int bits) {
  if (bits < 1 || bits > NumberOfBitsInByte) return 0;
  if (m_currentBits == 0) {
    ++m_bufPos;
    m_currentBits = NumberOfBitsInByte;
  }
  const auto size = static_cast<int64_t>(m_buffer.size());
  if (m_bufPos < 0 || m_bufPos >= size) {
    // Past the data: the bits are used up all the same, so a stream read on stays past it.
    if (m_currentBits >= bits) {
      m_currentBits -= bits;
    } else {
      ++m_bufPos;
      m_currentBits = NumberOfBitsInByte - (bits - m_currentBits);
    }
    return SkipValue;
  }
  const uint32_t byte = m_buffer[static_cast<std::size_t>(m_bufPos)];
  if (m_currentBits >= bits) {
    // The used low bits are shifted out first: with 6 bits left and 2 wanted, the shift is 2 and
    // the mask 3.
    const uint32_t value = (byte >> (NumberOfBitsInByte - m_currentBits)) & BitMask[static_cast<std::size_t>(bits)];
    m_currentBits -= bits;
    return value;
  }
  const int need = bits - m_currentBits;
  const uint32_t low = byte >> (NumberOfBitsInByte - m_currentBits);
  const int had = m_currentBits;
  ++m_bufPos;
  m_currentBits = NumberOfBitsInByte - need;
  if (m_bufPos >= size) return SkipValue;
  const uint32_t high = m_buffer[static_cast<std::size_t>(m_bufPos)] & BitMask[static_cast<std::size_t>(need)];
  // The old byte gives the low part: with 1 bit left and 3 wanted, two bits of the next byte go
  // above it.
  return low | (high << had);
}

}  // namespace ZRender
