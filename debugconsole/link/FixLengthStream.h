#pragma once
// A seekable read-write stream over a window of a byte array. Positions are clamped to the
// window; reads and writes never go past its end.
#include <cstdint>
#include <span>

namespace NetLog {

class FixLengthStream {
 public:
  struct Span {
    int32_t offset = 0;
    uint8_t* buffer = nullptr;
  };

  // The window: count bytes of buffer from offset (clamped to the buffer); position 0.
  void Reset(std::span<uint8_t> buffer, int32_t offset, int32_t count);

  int64_t Length() const { return _len; }
  int64_t Position() const { return _pos; }
  void SetPosition(int64_t value);
  // Every offset is measured from the window's start.
  int64_t Seek(int64_t offset);
  int32_t Read(uint8_t* buffer, int32_t offset, int32_t count);
  int32_t Write(const uint8_t* buffer, int32_t offset, int32_t count);
  bool CanRead() const { return true; }
  bool CanSeek() const { return true; }
  bool CanWrite() const { return true; }
  void Flush() {}
  void SetLength(int64_t) {}

  // The window's bytes.
  std::span<const uint8_t> Window() const { return {span.buffer + span.offset, static_cast<std::size_t>(_len)}; }

 private:
  int64_t _pos = 0;
  int64_t _len = 0;
  Span span;
};

}  // namespace NetLog
