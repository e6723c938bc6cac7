// The packed material table from arbitrary bytes: it reads whole or raises, never past its end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/DataError.h"
#include "resources/materials/MatData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto table = ZFramework::Data::MatTable::Read(std::span<const uint8_t>(data, size));
    if (table.end < 0 || static_cast<size_t>(table.end) > size) __builtin_trap();
    if (table.mats.size() > 32767) __builtin_trap();
  } catch (const morvane::Framework::DataError&) {
  }
  return 0;
}
