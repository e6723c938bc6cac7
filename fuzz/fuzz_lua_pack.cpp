// Lua pack reader: any bytes either read into a pack or raise; nothing is read out of bounds and
// every chunk read can be served.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "startup/lua/LuaBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LuaBundle bundle;
  try {
    bundle.AddCode("abb0", bytes);
  } catch (const std::runtime_error&) {
  }
  std::vector<std::string> names;
  for (const auto& pack : bundle.codes)
    for (const auto& entry : pack.dics) names.push_back(entry.first);
  for (const auto& name : names) (void)bundle.Find(name);
  engine::Log::Clear();
  return 0;
}
