#include "framework/io/HashKey.h"

namespace morvane::VirtualSystem {

namespace {

// One step of the hash on wrapping 32-bit values; the right shift is arithmetic.
int32_t Step(int32_t h, uint32_t w) {
  uint32_t mixed = static_cast<uint32_t>(h) * 33u + static_cast<uint32_t>(h >> 27);
  return static_cast<int32_t>(mixed ^ w);
}

uint32_t Unit(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace

int32_t HashKey::Hash(std::string_view str) {
  return Hash(str, 0, static_cast<int>(str.size()));
}

int32_t HashKey::Hash(std::string_view str, int start, int len) {
  int32_t h1 = 352654597;
  int32_t h2 = 352654597;
  if (start < 0 || len <= 0 || static_cast<std::size_t>(start) > str.size()) len = 0;
  if (len > 0 && static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > str.size())
    len = static_cast<int>(str.size()) - start;
  std::size_t i = static_cast<std::size_t>(start);
  std::size_t end = i + static_cast<std::size_t>(len > 0 ? len : 0);
  for (; end - i >= 4; i += 4) {
    h1 = Step(h1, Unit(str, i) + (Unit(str, i + 1) << 16));
    h2 = Step(h2, Unit(str, i + 2) + (Unit(str, i + 3) << 16));
  }
  switch (end - i) {
    case 3:
      h1 = Step(h1, Unit(str, i) + (Unit(str, i + 1) << 16));
      h2 = Step(h2, Unit(str, i + 2));
      break;
    case 2:
      h1 = Step(h1, Unit(str, i) + (Unit(str, i + 1) << 16));
      break;
    case 1:
      h1 = Step(h1, Unit(str, i));
      break;
    default:
      break;
  }
  return static_cast<int32_t>((static_cast<uint32_t>(h1) + static_cast<uint32_t>(h2)) ^ 1566083941u);
}

}  // namespace morvane::VirtualSystem
