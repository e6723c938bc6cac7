#pragma once
// A cursor over a byte blob that reads little-endian values, raw records, runs of records and
// short strings one after another. Every read checks that the whole value lies inside the blob
// before it touches a byte; a read that does not fit raises DataError and leaves the cursor where
// it was. The blob is not owned: whoever made the stream keeps the bytes alive.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/data/DataError.h"
#include "framework/data/RawRecord.h"
#include "framework/data/RecordArray.h"
#include "framework/data/ValueViews.h"

namespace morvane::Data::Extension {

namespace detail {
// Raises the error for a read of `count` bytes at `pos` that does not fit `size` bytes.
[[noreturn]] void ThrowRange(const void* data, std::size_t size, int64_t pos, int64_t count);
[[noreturn]] void ThrowNegativeCount(int64_t count);

// True when [pos, pos + count) lies inside a buffer of `size` bytes and ends at a position an
// int32 cursor can hold.
inline bool Fits(std::size_t size, int64_t pos, uint64_t count) {
  return pos >= 0 && static_cast<uint64_t>(pos) <= size && count <= size - static_cast<uint64_t>(pos) &&
         static_cast<uint64_t>(pos) + count <= 0x7FFFFFFFu;
}

template <class T>
inline T LoadRaw(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

std::optional<std::string> DecodeShortString(const uint8_t* p, std::size_t n);
}  // namespace detail

struct ByteFixStream {
  std::span<const uint8_t> buffer;
  int32_t pos = 0;

  uint8_t ReadByte() { return *Take(1); }
  int16_t ReadInt16() { return detail::LoadRaw<int16_t>(Take(2)); }
  uint16_t ReadUInt16() { return detail::LoadRaw<uint16_t>(Take(2)); }
  // The unsigned 24-bit value of three bytes (0 to 16,777,215).
  int32_t ReadInt24() {
    const uint8_t* p = Take(3);
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  int32_t ReadInt32() { return detail::LoadRaw<int32_t>(Take(4)); }
  uint32_t ReadUInt32() { return detail::LoadRaw<uint32_t>(Take(4)); }
  float ReadFloat() { return detail::LoadRaw<float>(Take(4)); }

  // One record, copied as its raw image (padding included).
  template <RawRecord T>
  T Read() {
    return detail::LoadRaw<T>(Take(sizeof(T)));
  }

  // `count` records in one copy. Zero records give an empty array without touching the buffer
  // or the cursor; a negative count raises.
  template <RawRecord T>
  RecordArray<T> ReadArray(int32_t count) {
    if (count < 0) detail::ThrowNegativeCount(count);
    if (count == 0) return {};
    const uint8_t* p = Take(static_cast<uint64_t>(count) * sizeof(T));
    return RecordArray<T>::CopyFrom(p, static_cast<std::size_t>(count));
  }

  // Fills `des` with consecutive records; an empty span reads nothing.
  template <RawRecord T>
  void ReadInto(std::span<T> des) {
    if (des.empty()) return;
    std::memcpy(des.data(), Take(des.size_bytes()), des.size_bytes());
  }

  // A new byte array of `count` bytes. When the source runs out, the bytes before the end are
  // consumed, the cursor stands at the end and the call raises.
  std::vector<uint8_t> ReadBytes(int32_t count);
  // Copies `count` bytes into tar[offset...]; nothing when count <= 0. When the source or the
  // target runs out, the bytes before that point stay copied, the cursor moves past them and the
  // call raises.
  void Read(std::span<uint8_t> tar, int32_t offset, int32_t count);

  // A length byte n, then n bytes of UTF-8 (invalid sequences become U+FFFD). n = 0 is no string.
  // When the text does not fit, the cursor stays just past the length byte.
  std::optional<std::string> ReadShortString() {
    const std::size_t n = ReadByte();
    if (n == 0) return std::nullopt;
    const uint8_t* p = TakeText(n);
    return detail::DecodeShortString(p, n);
  }
  // `len` short strings in order (any of them may be absent).
  std::vector<std::optional<std::string>> ReadShortStringArray(int32_t len);

  // Bytes left after the cursor (0 when the cursor stands outside the buffer).
  std::size_t Remaining() const {
    return pos >= 0 && static_cast<std::size_t>(pos) < buffer.size() ? buffer.size() - pos : 0;
  }

 private:
  const uint8_t* Take(uint64_t count) {
    if (!detail::Fits(buffer.size(), pos, count)) detail::ThrowRange(buffer.data(), buffer.size(), pos, count);
    const uint8_t* p = buffer.data() + pos;
    pos += static_cast<int32_t>(count);
    return p;
  }
  const uint8_t* TakeText(std::size_t n);
};

}  // namespace morvane::Data::Extension
