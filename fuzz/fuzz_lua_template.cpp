// Lua template zips: any bytes either give the pack of the first entry or nothing, and a pack
// read from them either reads or raises; nothing is read out of bounds.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/core/Log.h"
#include "startup/lua/LuaBundle.h"
#include "startup/lua/LuaFileLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto pack = LuaFileLoader::Decompress(bytes)) {
    LuaBundle bundle;
    try {
      bundle.AddCode("template.zip", *pack);
    } catch (const std::runtime_error&) {
    }
  }
  engine::Log::Clear();
  return 0;
}
