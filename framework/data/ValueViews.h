#pragma once
// Small value types that view one 16-, 32- or 64-bit value as its halves or bytes. Members overlay
// the same bytes in little-endian order, so member a is always the least significant part; packed
// identifiers (command words, level-of-detail pairs, GUID halves) are taken apart with them.
#include <bit>
#include <cstdint>
#include <string>

namespace morvane::Data::Extension {

static_assert(std::endian::native == std::endian::little,
              "the packed data formats are little-endian and read as raw images");

struct Byte2 {
  uint8_t a = 0, b = 0;
  std::string ToString() const;
};

struct Byte4 {
  uint8_t a = 0, b = 0, c = 0, d = 0;
  std::string ToString() const;
};

struct Int162 {
  int16_t a = 0, b = 0;
  std::string ToString() const;
};

struct Int2 {
  int32_t a = 0, b = 0;
};

union Uint162 {
  __extension__ struct {
    uint16_t a;
    uint16_t b;
  };
  uint32_t v;
  float f;

  constexpr Uint162() : v(0) {}
  std::string ToString() const;
};

union UInt16Byte {
  uint16_t value;
  Byte2 split;

  constexpr UInt16Byte(uint16_t v = 0) : value(v) {}
  constexpr operator uint16_t() const { return value; }
};

union Int32Byte {
  int32_t value;
  Int162 split16;
  Byte4 split;

  constexpr Int32Byte(int32_t v = 0) : value(v) {}
  constexpr operator int32_t() const { return value; }
};

union UInt32Byte {
  uint32_t value;
  Uint162 split16;
  Byte4 split;

  constexpr UInt32Byte(uint32_t v = 0) : value(v) {}
  constexpr operator uint32_t() const { return value; }
};

union LongInt {
  int64_t value;
  Int2 split;

  constexpr LongInt(int64_t v = 0) : value(v) {}
  constexpr operator int64_t() const { return value; }
};

static_assert(sizeof(Byte2) == 2 && sizeof(Byte4) == 4 && sizeof(Int162) == 4 && sizeof(Int2) == 8);
static_assert(sizeof(Uint162) == 4 && sizeof(UInt16Byte) == 2 && sizeof(Int32Byte) == 4);
static_assert(sizeof(UInt32Byte) == 4 && sizeof(LongInt) == 8);
static_assert(std::is_trivially_copyable_v<Uint162> && std::is_trivially_copyable_v<LongInt>);

}  // namespace morvane::Data::Extension
