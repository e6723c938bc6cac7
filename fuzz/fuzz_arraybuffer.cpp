// A typed-array table from arbitrary bytes, every entry asked for as several record types and as
// a list of lists. Failures must be DataErrors; handed-out arrays must lie inside the blob.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/ArrayBuffer.h"
#include "framework/data/MathTypes.h"
#include "framework/data/records/ZRender.h"

using morvane::Data::Extension::ArrayBuffer;
using morvane::Framework::DataError;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> blob(data, size);
  ArrayBuffer table;
  try {
    table.Read(blob);
  } catch (const DataError&) {
    return 0;
  }
  const int32_t last = std::min(table.count(), 64);
  for (int32_t id = -1; id <= last; ++id) {
    try {
      switch ((id + 1) % 5) {
        case 0: table.Get<uint8_t>(id); break;
        case 1: table.Get<morvane::Data::Bounds>(id); break;
        case 2: table.Get2<ZRender::EntityInfo>(id); break;
        case 3: table.Get2<uint8_t>(id); break;
        default: table.Get<ZRender::ComplexRender>(id); break;
      }
    } catch (const DataError&) {
    }
    try {
      ArrayBuffer::Head head;
      if (table.GetInfo(id, head) &&
          (head.offset < 0 || head.length < 0 || static_cast<std::size_t>(head.offset) + head.length > size)) {
        __builtin_trap();
      }
    } catch (const DataError&) {
    }
  }
  return 0;
}
