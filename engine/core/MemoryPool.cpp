/*
 * Rents blocks from free lists keyed by block size, allocating only when the matching list is
 * empty, and takes them back when an Owner is disposed. Sizes are rounded up before the lookup, so
 * a returned block fits a later request that rounds to the same size. Lists and counters share one
 * mutex; new blocks are allocated outside it.
 */
#include "engine/core/MemoryPool.h"

#include <bit>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace engine {
namespace {

struct PoolState {
  std::mutex mutex;
  std::map<std::size_t, std::vector<std::unique_ptr<std::byte[]>>> free;  // by block size
  int rentals = 0;
  int outstanding = 0;
};

PoolState& State() {
  static PoolState state;
  return state;
}

}  // namespace

MemoryPool::Owner& MemoryPool::Owner::operator=(Owner&& other) noexcept {
  if (this != &other) {
    Dispose();
    data_ = std::move(other.data_);
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

void MemoryPool::Owner::Dispose() {
  if (!data_) return;
  MemoryPool::Return(std::move(data_), size_);
  size_ = 0;
}

MemoryPool::Owner MemoryPool::Rent(std::size_t minimumBytes) {
  // A request for 0 or 64 bytes gives 64, one for 100 gives 128.
  std::size_t size = std::bit_ceil(minimumBytes < 64 ? std::size_t{64} : minimumBytes);
  Owner owner;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    ++s.rentals;
    ++s.outstanding;
    auto it = s.free.find(size);
    if (it != s.free.end() && !it->second.empty()) {
      owner.data_ = std::move(it->second.back());
      it->second.pop_back();
    }
  }
  // new[] of std::byte is aligned for every fundamental type.
  if (!owner.data_) owner.data_ = std::make_unique<std::byte[]>(size);
  owner.size_ = size;
  return owner;
}

void MemoryPool::Return(std::unique_ptr<std::byte[]> data, std::size_t size) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Reset zeroes the count while blocks may still be out, so a late return must not take it below
  // zero.
  if (s.outstanding > 0) --s.outstanding;
  s.free[size].push_back(std::move(data));
}

int MemoryPool::rentalCount() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.rentals;
}

int MemoryPool::outstandingCount() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.outstanding;
}

void MemoryPool::Reset() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.free.clear();
  s.rentals = 0;
  s.outstanding = 0;
}

}  // namespace engine
