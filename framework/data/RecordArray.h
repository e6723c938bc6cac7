#pragma once
// A fixed-length array of raw records, as the blob readers hand them out. It is filled straight
// from the blob's bytes in one copy (no value-initialisation pass first, which would double the
// cost of every large read); arrays made by callers are value-initialised as usual.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "framework/data/RawRecord.h"

namespace morvane::Data::Extension {

template <RawRecord T>
class RecordArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = T*;
  using const_iterator = const T*;

  RecordArray() = default;
  // `count` value-initialised records.
  explicit RecordArray(size_type count) : RecordArray(Allocate(count), count) {
    for (size_type i = 0; i < count; ++i) ::new (static_cast<void*>(data_ + i)) T();
  }
  RecordArray(std::span<const T> records) : RecordArray(Allocate(records.size()), records.size()) {  // NOLINT
    if (size_ > 0) std::memcpy(static_cast<void*>(data_), records.data(), size_ * sizeof(T));
  }
  RecordArray(std::initializer_list<T> records) : RecordArray(std::span<const T>(records.begin(), records.size())) {}

  // `count` records copied from the raw images at `bytes` (any alignment). The caller has
  // checked that count * sizeof(T) bytes lie there.
  static RecordArray CopyFrom(const void* bytes, size_type count) {
    RecordArray out(Allocate(count), count);
    if (count > 0) std::memcpy(static_cast<void*>(out.data_), bytes, count * sizeof(T));
    return out;
  }

  RecordArray(const RecordArray& other) : RecordArray(std::span<const T>(other.data_, other.size_)) {}
  RecordArray(RecordArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  RecordArray& operator=(RecordArray other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~RecordArray() { Free(data_); }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_type i) { return data_[i]; }
  const T& operator[](size_type i) const { return data_[i]; }
  const T& at(size_type i) const {
    if (i >= size_) throw std::out_of_range("record index past the array");
    return data_[i];
  }
  T& front() { return data_[0]; }
  const T& front() const { return data_[0]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  operator std::span<T>() { return {data_, size_}; }               // NOLINT
  operator std::span<const T>() const { return {data_, size_}; }   // NOLINT

  friend bool operator==(const RecordArray& a, const RecordArray& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  RecordArray(T* data, size_type size) : data_(data), size_(size) {}

  // Raw storage; the records come to life as the bytes are copied in (they are trivially
  // copyable, so a byte copy creates them).
  static T* Allocate(size_type count) {
    if (count == 0) return nullptr;
    return static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t{alignof(T)}));
  }
  static void Free(T* p) {
    if (p != nullptr) ::operator delete(static_cast<void*>(p), std::align_val_t{alignof(T)});
  }

  T* data_ = nullptr;
  size_type size_ = 0;
};

}  // namespace morvane::Data::Extension
