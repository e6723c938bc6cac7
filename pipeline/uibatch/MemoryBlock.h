#pragma once
// A block of T rented from the shared memory pool. The capacity (Size) is at least what was
// asked for; DataCount, the number of valid elements, is the user's to set. A freshly rented
// block is zeroed. Move-only: the block goes back to the pool exactly once, on Dispose(), on
// destruction, or when a resize needs a new block.
//
// Resizing to v: the same size changes nothing; 0 disposes; growing or shrinking by more than
// 32 elements rents a new block (the old contents are not carried over); a smaller shrink keeps
// the block and its larger capacity. Every change but the first resets DataCount to 0.
// Span() and Addr() hold until the next resize or disposal.
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/MemoryPool.h"

namespace morvane::Data {

template <class T>
class MemoryBlock {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "pooled blocks hold plain records");

 public:
  MemoryBlock() = default;
  explicit MemoryBlock(int length) { Rent(length); }
  MemoryBlock(MemoryBlock&& other) noexcept
      : DataCount(std::exchange(other.DataCount, 0)), msize(std::exchange(other.msize, 0)), owner(std::move(other.owner)) {}
  MemoryBlock& operator=(MemoryBlock&& other) noexcept {
    if (this != &other) {
      Dispose();
      DataCount = std::exchange(other.DataCount, 0);
      msize = std::exchange(other.msize, 0);
      owner = std::move(other.owner);
    }
    return *this;
  }
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;
  ~MemoryBlock() = default;  // the owner returns the block

  int Size() const { return msize; }
  // False (with an error log, nothing changed) for a negative size or one too large to rent.
  bool SetSize(int v) {
    if (v == msize) return true;
    if (v < 0 || static_cast<std::size_t>(v) > std::numeric_limits<std::size_t>::max() / 2 / sizeof(T)) {
      engine::Log::Error("MemoryBlock: refused size " + std::to_string(v));
      return false;
    }
    if (v == 0) {
      Dispose();
      return true;
    }
    if (v > msize || v < msize - 32) {
      owner.Dispose();
      Rent(v);
    }
    DataCount = 0;
    return true;
  }

  std::span<T> Span() const { return {data(), static_cast<std::size_t>(msize)}; }
  T* Addr() const { return data(); }
  bool empty() const { return !owner; }

  void Dispose() {
    owner.Dispose();
    DataCount = 0;
    msize = 0;
  }

  int DataCount = 0;

 private:
  T* data() const { return owner ? reinterpret_cast<T*>(owner.data()) : nullptr; }
  void Rent(int length) {
    if (length < 0) {
      engine::Log::Error("MemoryBlock: refused size " + std::to_string(length));
      return;
    }
    owner = engine::MemoryPool::Rent(static_cast<std::size_t>(length) * sizeof(T));
    std::memset(owner.data(), 0, owner.size());
    msize = static_cast<int>(std::min<std::size_t>(owner.size() / sizeof(T), std::numeric_limits<int>::max()));
    DataCount = 0;
  }

  int msize = 0;
  engine::MemoryPool::Owner owner;
};

}  // namespace morvane::Data
