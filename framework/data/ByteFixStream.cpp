/*
 * Holds the out-of-line part of the cursor: range errors, byte copies and the text of short
 * strings. The inline reads in the header check first and leave the cursor alone on failure,
 * whereas ReadBytes and Read move it over the available bytes before they raise. A caller that
 * catches an error and reads on must therefore know which kind of read failed.
 */
#include "framework/data/ByteFixStream.h"

#include <algorithm>

#include "framework/strings/Utf8.h"

namespace morvane::Data::Extension {

using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

namespace detail {

// An empty span with no data pointer is reported as NullReference; an empty buffer with a pointer
// gives IndexOutOfRange.
void ThrowRange(const void* data, std::size_t size, int64_t pos, int64_t count) {
  if (data == nullptr && size == 0) ThrowData(DataError::Kind::NullReference, "read from a missing buffer");
  ThrowData(DataError::Kind::IndexOutOfRange, "read of " + std::to_string(count) + " bytes at " +
                                                  std::to_string(pos) + " outside a buffer of " +
                                                  std::to_string(size) + " bytes");
}

void ThrowNegativeCount(int64_t count) {
  ThrowData(DataError::Kind::Overflow, "negative element count " + std::to_string(count));
}

std::optional<std::string> DecodeShortString(const uint8_t* p, std::size_t n) {
  return morvane::Framework::Utf8Sanitize(std::string_view(reinterpret_cast<const char*>(p), n));
}

}  // namespace detail

namespace {
// Bytes that can be taken from `pos` on (0 when the cursor stands outside the buffer).
std::size_t Available(std::size_t size, int64_t pos) {
  return pos >= 0 && static_cast<uint64_t>(pos) < size ? size - static_cast<std::size_t>(pos) : 0;
}
}  // namespace

std::vector<uint8_t> ByteFixStream::ReadBytes(int32_t count) {
  if (count < 0) detail::ThrowNegativeCount(count);
  if (count == 0) return {};
  const std::size_t avail = Available(buffer.size(), pos);
  if (static_cast<std::size_t>(count) > avail) {
    // The cursor moves before the error is built, so the message names the end and the bytes still
    // lacking: 10 bytes asked at 6 of 8 leave pos at 8 and report 8.
    pos += static_cast<int32_t>(avail);
    detail::ThrowRange(buffer.data(), buffer.size(), pos, count - static_cast<int64_t>(avail));
  }
  std::vector<uint8_t> out(buffer.begin() + pos, buffer.begin() + pos + count);
  pos += count;
  return out;
}

void ByteFixStream::Read(std::span<uint8_t> tar, int32_t offset, int32_t count) {
  if (count <= 0) return;
  const std::size_t src = Available(buffer.size(), pos);
  const std::size_t dst = Available(tar.size(), offset);
  // The tightest limit wins: with 10 asked, 6 left in the source and 4 free in the target, 4 bytes
  // are copied, pos advances by 4 and the call raises for the target.
  const std::size_t n = std::min<std::size_t>({src, dst, static_cast<std::size_t>(count)});
  // With n at 0 the offset or the cursor may lie outside its buffer, so no pointer is formed from
  // it.
  if (n > 0) std::memcpy(tar.data() + offset, buffer.data() + pos, n);
  pos += static_cast<int32_t>(n);
  if (n < static_cast<std::size_t>(count)) {
    // When both sides run out at the same point, the source is the one reported.
    if (n == src) detail::ThrowRange(buffer.data(), buffer.size(), pos, count - static_cast<int64_t>(n));
    ThrowData(DataError::Kind::IndexOutOfRange,
              "copy of " + std::to_string(count) + " bytes into a target of " + std::to_string(tar.size()) +
                  " bytes at " + std::to_string(offset));
  }
}

// Kept apart from Take because text that does not fit raises ArgumentOutOfRange. The pointer leads
// into the blob itself, so it is valid only while the blob lives.
const uint8_t* ByteFixStream::TakeText(std::size_t n) {
  if (!detail::Fits(buffer.size(), pos, n)) {
    ThrowData(DataError::Kind::ArgumentOutOfRange, "short string of " + std::to_string(n) + " bytes at " +
                                                       std::to_string(pos) + " runs past the end of " +
                                                       std::to_string(buffer.size()) + " bytes");
  }
  const uint8_t* p = buffer.data() + pos;
  pos += static_cast<int32_t>(n);
  return p;
}

std::vector<std::optional<std::string>> ByteFixStream::ReadShortStringArray(int32_t len) {
  if (len < 0) detail::ThrowNegativeCount(len);
  std::vector<std::optional<std::string>> out;
  // Every string takes at least its length byte, so a count larger than the bytes left cannot be
  // real; reserving only what the blob can hold keeps a hostile count from allocating wildly.
  out.reserve(std::min<std::size_t>(static_cast<std::size_t>(len), Remaining()));
  // If one string raises, those already read are discarded and the cursor stays where the failed
  // read left it.
  for (int32_t i = 0; i < len; ++i) out.push_back(ReadShortString());
  return out;
}

}  // namespace morvane::Data::Extension
