#pragma once
// The bytes of one script chunk, moved from its source to the runtime and never copied on the
// way. It holds either a string it was given or storage made for a decoder to fill: that storage
// is left uninitialised, since the decoder writes every byte and clearing it first would only
// cost time. A decoder filling many small chunks may cut them from one shared block instead
// (InBlock): the block is freed with the last chunk cut from it.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace engine::lua {

class Chunk {
 public:
  Chunk() = default;
  Chunk(std::string bytes) : text_(std::move(bytes)) {}  // NOLINT: a string is a chunk
  Chunk(const char* text) : text_(text) {}                // NOLINT
  // size bytes for the caller to fill through data().
  static Chunk ForOverwrite(size_t size) {
    Chunk c;
    if (size) {
      c.buffer_ = std::make_unique_for_overwrite<char[]>(size);
      c.size_ = size;
    }
    return c;
  }
  Chunk(Chunk&&) noexcept = default;
  Chunk& operator=(Chunk&&) noexcept = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  const char* data() const { return buffer_ ? buffer_.get() : block_ ? block_.get() : text_.data(); }
  char* data() { return buffer_ ? buffer_.get() : block_ ? block_.get() : text_.data(); }
  size_t size() const { return buffer_ || block_ ? size_ : text_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return {data(), size()}; }
  std::string str() const { return std::string(view()); }

  friend bool operator==(const Chunk& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const Chunk& c) { return os << c.view(); }

  // size bytes at offset in block (which must hold them), for the caller to fill through
  // data(); the chunk keeps the block alive.
  static Chunk InBlock(const std::shared_ptr<char[]>& block, size_t offset, size_t size) {
    Chunk c;
    if (size) {
      c.block_ = std::shared_ptr<char>(block, block.get() + offset);
      c.size_ = size;
    }
    return c;
  }

 private:
  std::string text_;
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  std::shared_ptr<char> block_;  // a part of a block shared with other chunks (InBlock)
};

}  // namespace engine::lua
