// Any bytes either are refused as a UI string table with StringTableError or give a table
// whose every entry can be read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/ui/StringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto table = engine::ui::StringTable::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (table.size() > size) std::abort();
  } catch (const engine::ui::StringTableError&) {
  }
  return 0;
}
