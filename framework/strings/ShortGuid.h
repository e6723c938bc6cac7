#pragma once
// The 128-bit identifier of packed assets: 16 raw bytes in blobs (low then high, each
// little-endian) and 32 lower-case hexadecimal characters in bundle keys (low's 16 digits most
// significant first, then high's).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "framework/data/ValueViews.h"

namespace morvane::Framework {

struct ShortGuid {
  Data::Extension::LongInt low;
  Data::Extension::LongInt high;

  static constexpr char HexNum[17] = "0123456789abcdef";

  ShortGuid() = default;
  ShortGuid(int64_t lowValue, int64_t highValue) : low(lowValue), high(highValue) {}
  // Parses 32 characters of str from offset (see GetLongValue).
  ShortGuid(std::string_view str, int32_t offset);

  void SetGuid(std::string_view guid, int32_t start) { FromString(*this, guid, start); }
  static void FromString(ShortGuid& sg, std::string_view guid, int32_t start);
  // The value of 16 characters from index: each digit is its code - 48 below 'a', else code - 87,
  // shifted in from the right. Characters are not validated: anything other than lower-case hex
  // gives another value, never an error.
  static int64_t GetLongValue(std::string_view str, int32_t index);
  // 16 hexadecimal digits of value into buf[offset ...], most significant first.
  static void WriteLong(std::span<char> buf, int32_t offset, int64_t value);
  // The 32-character text into buf[0 .. 31]; nothing is allocated.
  void Write(std::span<char> buf) const;
  std::string ToString() const;

  // The wrapping sum of the four 32-bit words.
  int32_t GetHashCode() const;

  friend bool operator==(const ShortGuid& a, const ShortGuid& b) {
    return a.low.value == b.low.value && a.high.value == b.high.value;
  }
  bool Equals(const ShortGuid& other) const { return *this == other; }
};

static_assert(sizeof(ShortGuid) == 16 && std::is_trivially_copyable_v<ShortGuid>);

}  // namespace morvane::Framework

template <>
struct std::hash<morvane::Framework::ShortGuid> {
  std::size_t operator()(const morvane::Framework::ShortGuid& g) const noexcept {
    return static_cast<uint32_t>(g.GetHashCode());
  }
};
