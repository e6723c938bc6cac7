#pragma once
// A GPU structured buffer: `count` elements of `stride` bytes. The stand-in keeps the bytes that
// were uploaded so tests can read them back; Release frees them and leaves the buffer invalid.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace engine {

class ComputeBuffer {
 public:
  // A count or stride below 1 gives an invalid, empty buffer.
  ComputeBuffer(int count, int stride)
      : count_(count > 0 && stride > 0 ? count : 0), stride_(count > 0 && stride > 0 ? stride : 0) {
    bytes_.assign(static_cast<std::size_t>(count_) * static_cast<std::size_t>(stride_), 0);
  }

  int count() const { return count_; }
  int stride() const { return stride_; }
  bool IsValid() const { return count_ > 0 && !released_; }
  // Copies as many of `data`'s bytes as fit, from the buffer's start.
  void SetData(std::span<const uint8_t> data) {
    if (!IsValid()) return;
    std::memcpy(bytes_.data(), data.data(), std::min(data.size(), bytes_.size()));
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  void Release() {
    released_ = true;
    bytes_.clear();
    bytes_.shrink_to_fit();
  }

 private:
  int count_ = 0;
  int stride_ = 0;
  bool released_ = false;
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
