/*
 * Converts a 128-bit identifier between two 64-bit halves and 32 hexadecimal characters, and folds
 * it into a 32-bit hash. FromString parses each half with GetLongValue, and Write emits each half
 * with WriteLong. Both directions put the most significant digit first, so lower-case text
 * survives a round trip.
 */
#include "framework/strings/ShortGuid.h"

#include "framework/data/DataError.h"

namespace morvane::Framework {

ShortGuid::ShortGuid(std::string_view str, int32_t offset) : low(0), high(0) { SetGuid(str, offset); }

void ShortGuid::FromString(ShortGuid& sg, std::string_view guid, int32_t start) {
  sg.low = GetLongValue(guid, start);
  sg.high = GetLongValue(guid, start + 16);
}

int64_t ShortGuid::GetLongValue(std::string_view str, int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) + 16 > str.size()) {
    ThrowData(DataError::Kind::ArgumentOutOfRange, "GUID text needs 16 characters at " + std::to_string(index) +
                                                       " of a text of " + std::to_string(str.size()));
  }
  uint64_t value = 0;
  for (int32_t i = 0; i < 16; ++i) {
    const int code = static_cast<unsigned char>(str[static_cast<std::size_t>(index + i)]);
    // 'f' is 102 and gives 15, '7' is 55 and gives 7. An upper-case 'A' is 65 and gives 17, whose
    // extra bit lands in the digit before it.
    const int64_t d = code < 97 ? code - 48 : code - 87;
    value = (value << 4) | static_cast<uint64_t>(d);
  }
  return static_cast<int64_t>(value);
}

void ShortGuid::WriteLong(std::span<char> buf, int32_t offset, int64_t value) {
  if (offset < 0 || static_cast<std::size_t>(offset) + 16 > buf.size()) {
    ThrowData(DataError::Kind::IndexOutOfRange, "GUID text needs 16 characters at " + std::to_string(offset) +
                                                    " of a buffer of " + std::to_string(buf.size()));
  }
  auto v = static_cast<uint64_t>(value);
  // Fills from the right, lowest four bits last, so 0x1f becomes fourteen zeros and then "1f".
  for (int i = 15; i >= 0; --i) {
    buf[static_cast<std::size_t>(offset + i)] = HexNum[v & 15];
    v >>= 4;
  }
}

void ShortGuid::Write(std::span<char> buf) const {
  // Checked for both halves at once, so a short buffer fails before anything is written.
  if (buf.size() < 32) {
    ThrowData(DataError::Kind::IndexOutOfRange, "GUID text needs 32 characters, the buffer has " + std::to_string(buf.size()));
  }
  WriteLong(buf, 0, low.value);
  WriteLong(buf, 16, high.value);
}

std::string ShortGuid::ToString() const {
  std::string s(32, '0');
  Write(s);
  return s;
}

int32_t ShortGuid::GetHashCode() const {
  const auto l = static_cast<uint64_t>(low.value), h = static_cast<uint64_t>(high.value);
  // Unsigned words make the overflow wrap. Swapping low and high gives the same sum.
  const uint32_t sum = static_cast<uint32_t>(l) + static_cast<uint32_t>(l >> 32) + static_cast<uint32_t>(h) +
                       static_cast<uint32_t>(h >> 32);
  return static_cast<int32_t>(sum);
}

}  // namespace morvane::Framework
