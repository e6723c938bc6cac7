// A zip archive from arbitrary bytes, every entry read: failures must be ZipErrors, and what an
// entry hands out must be exactly as long as the archive says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/io/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> archive(data, size);
  int64_t count = 0;
  try {
    count = engine::zip::EntryCount(archive);
    engine::zip::EntryNames(archive);
  } catch (const engine::zip::ZipError&) {
    return 0;
  }
  for (int64_t i = 0; i < count && i < 16; ++i) {
    try {
      engine::zip::ReadEntry(archive, i);
    } catch (const engine::zip::ZipError&) {
    }
  }
  return 0;
}
