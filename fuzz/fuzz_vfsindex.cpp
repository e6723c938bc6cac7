// The virtual file system index reader: any bytes either parse or raise std::runtime_error, and
// what parses writes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "framework/io/VirtualFileSystem.h"

using morvane::VirtualSystem::VirtualFileSystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  try {
    auto entries = VirtualFileSystem::ParseIndex(bytes);
    auto again = VirtualFileSystem::SerializeIndex(entries);
    if (again.size() > size || !std::equal(again.begin(), again.end(), data)) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
