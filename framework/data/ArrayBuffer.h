#pragma once
// A blob holding many arrays of raw records, addressed by small integer ids:
//   int32 count, then count pairs (int32 offset, int32 byte length) relative to the data area,
//   then the data area. An entry is either a run of records of one type or a run of int16 ids of
//   other entries (a list of lists); the request says which.
// Each entry is copied into a typed array once and that same array is handed out on every later
// request. Entries are checked against the blob before anything is allocated or copied.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "framework/data/DataError.h"
#include "framework/data/RawRecord.h"
#include "framework/data/RecordArray.h"

namespace morvane::Data::Extension {

class ArrayBuffer {
 public:
  template <class T>
  using Array = std::shared_ptr<const RecordArray<T>>;
  template <class T>
  using ArrayList = std::shared_ptr<const std::vector<Array<T>>>;

  struct Head {
    int64_t offset = 0;  // absolute byte offset of the entry in the blob
    int32_t length = 0;  // byte length of the entry
  };

  // Keeps the blob (not copied: the caller keeps it alive while entries are requested) and makes
  // an empty cache. A blob whose header or entry table does not fit raises and leaves the table
  // as it was.
  void Read(std::span<const uint8_t> dat);

  int32_t count() const { return count_; }

  // The entry as an array of T (byte length / sizeof(T) records), or null for a negative id or an
  // entry already handed out as another type. Raises for an id at or past the count, an entry that
  // holds less than one record, or one that does not lie inside the blob.
  template <RawRecord T>
  Array<T> Get(int32_t id) {
    if (id < 0) return nullptr;
    Slot& slot = SlotOf(id);
    if (slot.data) {
      return *slot.type == typeid(RecordArray<T>) ? std::static_pointer_cast<const RecordArray<T>>(slot.data) : nullptr;
    }
    const Entry e = EntryOf(id);
    const std::size_t n = static_cast<std::size_t>(e.length) / sizeof(T);
    if (n == 0) ThrowEmpty(id, e.length, sizeof(T));
    auto out = std::make_shared<const RecordArray<T>>(RecordArray<T>::CopyFrom(buf_.data() + e.begin, n));
    slot.type = &typeid(RecordArray<T>);
    slot.data = out;
    return out;
  }

  // The entry read as int16 child ids, each child read with Get<T> (null for a negative child id).
  // The list replaces the child-id array in this entry's slot; the children keep their own slots.
  template <RawRecord T>
  ArrayList<T> Get2(int32_t id) {
    if (id < 0) return nullptr;
    Slot& slot = SlotOf(id);
    if (slot.data) {
      return *slot.type == typeid(std::vector<Array<T>>) ? std::static_pointer_cast<const std::vector<Array<T>>>(slot.data)
                                                         : nullptr;
    }
    Array<int16_t> children = Get<int16_t>(id);
    auto out = std::make_shared<std::vector<Array<T>>>();
    out->reserve(children->size());
    try {
      for (int16_t child : *children) out->push_back(Get<T>(child));
    } catch (...) {
      // The child-id array cached on the way would make a retry answer null instead of
      // raising again: the slot goes back to empty.
      Slot& failed = SlotOf(id);
      failed.type = nullptr;
      failed.data.reset();
      throw;
    }
    Slot& again = SlotOf(id);
    again.type = &typeid(std::vector<Array<T>>);
    again.data = out;
    return out;
  }

  // Where an entry's bytes lie, for readers that upload them themselves. False for an id outside
  // the table; raises for an entry that does not lie inside the blob. Copies nothing.
  bool GetInfo(int32_t id, Head& head) const;

 private:
  struct Slot {
    const std::type_info* type = nullptr;
    std::shared_ptr<const void> data;
  };
  struct Entry {
    std::size_t begin = 0;
    int32_t length = 0;
  };

  Slot& SlotOf(int32_t id);
  Entry EntryOf(int32_t id) const;
  [[noreturn]] static void ThrowEmpty(int32_t id, int32_t length, std::size_t recordSize);

  std::span<const uint8_t> buf_;
  int32_t count_ = 0;
  bool loaded_ = false;
  std::vector<Slot> tmps_;
};

}  // namespace morvane::Data::Extension
