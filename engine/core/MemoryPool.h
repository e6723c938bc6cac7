#pragma once
// A process-wide pool of reusable memory blocks. Rent() hands out a block of at least the asked
// size (a power of two, 64 bytes or more, aligned for any scalar type); the block goes back to
// the pool when its owner is disposed or destroyed. A block handed out again keeps whatever its
// last user left in it. One mutex guards the free lists; owners can be used from any thread.
#include <cstddef>
#include <memory>

namespace engine {

class MemoryPool {
 public:
  // The owner of one rented block; move-only, so a block cannot be returned twice.
  class Owner {
   public:
    Owner() = default;
    ~Owner() { Dispose(); }
    Owner(Owner&& other) noexcept : data_(std::move(other.data_)), size_(other.size_) { other.size_ = 0; }
    Owner& operator=(Owner&& other) noexcept;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::byte* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    // Returns the block to the pool; the owner is empty afterwards.
    void Dispose();

   private:
    friend class MemoryPool;
    std::unique_ptr<std::byte[]> data_;
    std::size_t size_ = 0;
  };

  static Owner Rent(std::size_t minimumBytes);
  // Rentals since the last reset (reused blocks included), and blocks rented and not returned.
  static int rentalCount();
  static int outstandingCount();
  // Tests: drops the free blocks and zeroes the counts (blocks still out are freed by their owners).
  static void Reset();

 private:
  static void Return(std::unique_ptr<std::byte[]> data, std::size_t size);
};

}  // namespace engine
