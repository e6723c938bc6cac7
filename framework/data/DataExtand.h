#pragma once
// Reads and writes of single values at an explicit offset of a byte array, raw record runs, and the
// two stream writers (a little-endian int32 and a short string). Reads check the whole value
// against the array before taking a byte and raise DataError otherwise.
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/data/ByteFixStream.h"

namespace morvane::Data::Extension {

struct DataExtand {
  static int16_t ReadInt16(std::span<const uint8_t> buff, int32_t offset) { return Read<int16_t>(buff, offset); }
  static uint16_t ReadUInt16(std::span<const uint8_t> buff, int32_t offset) { return Read<uint16_t>(buff, offset); }
  static int32_t ReadInt24(std::span<const uint8_t> buff, int32_t offset) {
    const uint8_t* p = At(buff, offset, 3);
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  static int32_t ReadInt32(std::span<const uint8_t> buff, int32_t offset) { return Read<int32_t>(buff, offset); }
  static uint32_t ReadUInt32(std::span<const uint8_t> buff, int32_t offset) { return Read<uint32_t>(buff, offset); }
  static float ReadFloat(std::span<const uint8_t> buff, int32_t offset) { return Read<float>(buff, offset); }

  static void WriteUInt16(std::span<uint8_t> buff, int32_t offset, uint16_t value) { Store(buff, offset, value); }
  static void WriteInt32(std::span<uint8_t> buff, int32_t offset, int32_t value) { Store(buff, offset, value); }
  static void WriteUInt32(std::span<uint8_t> buff, int32_t offset, uint32_t value) { Store(buff, offset, value); }

  template <RawRecord T>
  static T Read(std::span<const uint8_t> buff, int32_t offset) {
    return detail::LoadRaw<T>(At(buff, offset, sizeof(T)));
  }

  // A short string at `offset` (absent when its length byte is 0); advances offset by 1 + n.
  static std::optional<std::string> ReadShortString(std::span<const uint8_t> stream, int32_t& offset) {
    const uint8_t n = *At(stream, offset, 1);
    offset += 1;
    if (n == 0) return std::nullopt;
    ByteFixStream s{stream, offset};
    s.pos -= 1;
    auto text = s.ReadShortString();  // raises with the cursor just past the length byte
    offset = s.pos;
    return text;
  }

  // As many whole records as the array holds from its start; trailing bytes are ignored. Fewer
  // bytes than one record raise.
  template <RawRecord T>
  static RecordArray<T> ToArray(std::span<const uint8_t> obj) {
    const std::size_t n = obj.size() / sizeof(T);
    if (n == 0) detail::ThrowRange(obj.data(), obj.size(), 0, sizeof(T));
    return RecordArray<T>::CopyFrom(obj.data(), n);
  }

  // `count` records from `offset`. Zero records raise (callers always ask for at least one).
  template <RawRecord T>
  static RecordArray<T> ToArray(std::span<const uint8_t> obj, int32_t offset, int32_t count) {
    if (count < 0) detail::ThrowNegativeCount(count);
    if (count == 0) detail::ThrowRange(obj.data(), obj.size(), offset, 0);
    const uint8_t* p = At(obj, offset, static_cast<uint64_t>(count) * sizeof(T));
    return RecordArray<T>::CopyFrom(p, static_cast<std::size_t>(count));
  }

  // Fills every element of `des` with consecutive records from `offset`. An offset at or past the
  // end raises even when `des` is empty.
  template <RawRecord T>
  static void CopyTo(std::span<const uint8_t> buff, int32_t offset, std::span<T> des) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= buff.size()) detail::ThrowRange(buff.data(), buff.size(), offset, 1);
    if (des.empty()) return;
    std::memcpy(des.data(), At(buff, offset, des.size_bytes()), des.size_bytes());
  }

  // The 4 little-endian bytes of value in one write.
  static void WriteInt32(std::ostream& stream, int32_t value);
  // Length byte and UTF-8 bytes; an empty text is the single byte 0. More than 255 bytes raise
  // before anything is written.
  static void WriteShortString(std::ostream& stream, std::string_view str);

 private:
  static const uint8_t* At(std::span<const uint8_t> buff, int64_t offset, uint64_t count) {
    if (!detail::Fits(buff.size(), offset, count)) detail::ThrowRange(buff.data(), buff.size(), offset, count);
    return buff.data() + offset;
  }
  template <class T>
  static void Store(std::span<uint8_t> buff, int32_t offset, T value) {
    if (!detail::Fits(buff.size(), offset, sizeof(T))) detail::ThrowRange(buff.data(), buff.size(), offset, sizeof(T));
    std::memcpy(buff.data() + offset, &value, sizeof(T));
  }
};

}  // namespace morvane::Data::Extension
