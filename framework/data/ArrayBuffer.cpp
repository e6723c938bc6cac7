/*
 * Checks a blob's entry table and locates single entries in it, while the typed copying is left to
 * the templates in the header. Read has to succeed first: it sets the view, the count and one
 * empty cache slot per entry, on which the lookups rely. Entry bounds are checked at lookup, so a
 * bad entry raises only when it is asked for.
 */
#include "framework/data/ArrayBuffer.h"

#include <string>

#include "framework/data/DataExtand.h"

namespace morvane::Data::Extension {

using morvane::Framework::DataError;
using morvane::Framework::ThrowData;

void ArrayBuffer::Read(std::span<const uint8_t> dat) {
  if (dat.size() < 4) {
    ThrowData(DataError::Kind::IndexOutOfRange, "array table of " + std::to_string(dat.size()) + " bytes has no count");
  }
  const int32_t count = DataExtand::ReadInt32(dat, 0);
  if (count < 0) ThrowData(DataError::Kind::Overflow, "array table with negative count " + std::to_string(count));
  // Computed in 64 bits because 8 * count can exceed an int32. A count of 2 gives 4 + 16 = 20,
  // which is also where the data area begins.
  const uint64_t tableEnd = 4 + 8 * static_cast<uint64_t>(count);
  if (tableEnd > dat.size()) {
    ThrowData(DataError::Kind::IndexOutOfRange, "array table of " + std::to_string(count) + " entries does not fit " +
                                                    std::to_string(dat.size()) + " bytes");
  }
  buf_ = dat;
  count_ = count;
  loaded_ = true;
  // Fresh slots drop whatever was cached from an earlier blob; callers still holding such an array
  // keep it alive through their shared pointer.
  tmps_.assign(static_cast<std::size_t>(count), Slot{});
}

// Tests only the upper bound: Get and Get2 answer null for a negative id before they come here,
// and a new caller must do likewise.
ArrayBuffer::Slot& ArrayBuffer::SlotOf(int32_t id) {
  if (!loaded_) ThrowData(DataError::Kind::NullReference, "array table read before its blob");
  if (id >= count_) {
    ThrowData(DataError::Kind::IndexOutOfRange,
              "array entry " + std::to_string(id) + " of a table of " + std::to_string(count_));
  }
  return tmps_[static_cast<std::size_t>(id)];
}

ArrayBuffer::Entry ArrayBuffer::EntryOf(int32_t id) const {
  // Entry 1 has its offset at byte 12 and its length at byte 16.
  const int32_t offset = DataExtand::ReadInt32(buf_, 4 + 8 * id);
  const int32_t length = DataExtand::ReadInt32(buf_, 8 + 8 * id);
  const uint64_t dataStart = 4 + 8 * static_cast<uint64_t>(count_);
  if (offset < 0 || length < 0) {
    ThrowData(DataError::Kind::IndexOutOfRange, "array entry " + std::to_string(id) + " has offset " +
                                                    std::to_string(offset) + " and length " + std::to_string(length));
  }
  const uint64_t begin = dataStart + static_cast<uint64_t>(offset);
  // Testing begin first keeps the subtraction from wrapping. In a 30-byte blob with begin 28,
  // length 2 fits and length 3 raises.
  if (begin > buf_.size() || static_cast<uint64_t>(length) > buf_.size() - begin) {
    ThrowData(DataError::Kind::IndexOutOfRange, "array entry " + std::to_string(id) + " (" + std::to_string(length) +
                                                    " bytes at " + std::to_string(begin) + ") runs past the blob of " +
                                                    std::to_string(buf_.size()) + " bytes");
  }
  return Entry{static_cast<std::size_t>(begin), length};
}

void ArrayBuffer::ThrowEmpty(int32_t id, int32_t length, std::size_t recordSize) {
  ThrowData(DataError::Kind::IndexOutOfRange, "array entry " + std::to_string(id) + " of " + std::to_string(length) +
                                                  " bytes holds no record of " + std::to_string(recordSize) + " bytes");
}

bool ArrayBuffer::GetInfo(int32_t id, Head& head) const {
  if (!loaded_) ThrowData(DataError::Kind::NullReference, "array table read before its blob");
  if (id < 0 || id >= count_) return false;
  const Entry e = EntryOf(id);
  head.offset = static_cast<int64_t>(e.begin);
  head.length = e.length;
  return true;
}

}  // namespace morvane::Data::Extension
