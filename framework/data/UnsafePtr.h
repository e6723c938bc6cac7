#pragma once
// A typed, non-owning view over raw memory that reads element i as a raw T. It checks nothing:
// it serves hot loops over memory the caller owns and has already sized (bone tables, packed
// index runs), so keeping the index inside that block is the caller's duty.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/data/RawRecord.h"

namespace morvane::Data::Extension {

template <RawRecord T>
struct UnsafePtr {
  const uint8_t* address = nullptr;

  // Sets the address of element 0.
  void Ptr(const void* p) { address = static_cast<const uint8_t*>(p); }

  T IndexValue(std::ptrdiff_t os) const {
    T v;
    std::memcpy(&v, address + os * static_cast<std::ptrdiff_t>(sizeof(T)), sizeof(T));
    return v;
  }
  T Item(std::ptrdiff_t index) const { return IndexValue(index); }
  T operator[](std::ptrdiff_t index) const { return IndexValue(index); }
};

}  // namespace morvane::Data::Extension
