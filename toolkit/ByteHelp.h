#pragma once
// Reads a server reply of a big-endian 16-bit code, two skipped bytes and UTF-8 text. Nothing
// calls it and scripts cannot reach it.
#include <cstdint>
#include <span>
#include <string>

namespace Game {

class ByteHelp {
 public:
  // False (code 0, msg empty, nothing read) when arr holds fewer than two bytes. Invalid UTF-8 in
  // the text becomes U+FFFD.
  static bool ByteArr2String(std::span<const uint8_t> arr, int& code, std::string& msg);
  // The bytes as 8-bit text (each byte one character, written as UTF-8).
  static std::string unSafebyteArr2String(std::span<const uint8_t> arr);
};

}  // namespace Game
