/*
 * Turns raw bytes into text in two stateless ways: as a framed reply, or one character per byte.
 */
#include "toolkit/ByteHelp.h"

#include <string_view>

#include "framework/strings/Utf8.h"

namespace Game {

bool ByteHelp::ByteArr2String(std::span<const uint8_t> arr, int& code, std::string& msg) {
  code = 0;
  msg.clear();
  if (arr.size() < 2) return false;
  // Bytes 0x01 0x02 give 1 * 256 + 2 = 258.
  code = arr[0] * 256 + arr[1];
  // A reply of two to four bytes still succeeds, with msg left empty.
  if (arr.size() > 4)
    msg = morvane::Framework::Utf8Sanitize(
        std::string_view(reinterpret_cast<const char*>(arr.data()) + 4, arr.size() - 4));
  return true;
}

std::string ByteHelp::unSafebyteArr2String(std::span<const uint8_t> arr) {
  std::string out;
  out.reserve(arr.size());
  for (uint8_t b : arr) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // Top two bits, then the low six: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

}  // namespace Game
