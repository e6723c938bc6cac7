/*
 * Moves a cursor over a window of the caller's buffer, which must outlive the stream because
 * nothing is copied. Read and Write share one position and return the bytes moved, which can be
 * fewer than asked.
 */
#include "debugconsole/link/FixLengthStream.h"

#include <algorithm>
#include <cstring>

namespace NetLog {

void FixLengthStream::Reset(std::span<uint8_t> buffer, int32_t offset, int32_t count) {
  const int64_t size = static_cast<int64_t>(buffer.size());
  const int64_t start = std::clamp<int64_t>(offset, 0, size);
  span = Span{static_cast<int32_t>(start), buffer.data()};
  // For a 20-byte buffer, offset 12 and count 100 give a length of 8; offset 30 gives an empty
  // window.
  _len = std::clamp<int64_t>(count, 0, size - start);
  _pos = 0;
}

void FixLengthStream::SetPosition(int64_t value) { _pos = std::clamp<int64_t>(value, 0, _len); }

int64_t FixLengthStream::Seek(int64_t offset) {
  SetPosition(offset);
  return _pos;
}

int32_t FixLengthStream::Read(uint8_t* buffer, int32_t offset, int32_t count) {
  // A negative count, or a position at the end, moves nothing and returns 0.
  const int64_t n = std::clamp<int64_t>(count, 0, _len - _pos);
  if (n > 0) std::memcpy(buffer + offset, span.buffer + span.offset + _pos, static_cast<std::size_t>(n));
  _pos += n;
  return static_cast<int32_t>(n);
}

int32_t FixLengthStream::Write(const uint8_t* buffer, int32_t offset, int32_t count) {
  const int64_t n = std::clamp<int64_t>(count, 0, _len - _pos);
  if (n > 0) std::memcpy(span.buffer + span.offset + _pos, buffer + offset, static_cast<std::size_t>(n));
  _pos += n;
  return static_cast<int32_t>(n);
}

}  // namespace NetLog
