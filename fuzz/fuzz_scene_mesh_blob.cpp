// The scene mesh blob from arbitrary bytes: it reads whole or raises, never past its end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/DataError.h"
#include "resources/packs/SceneMeshBlob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto blob = ZFramework::Data::SceneMeshBlob::Read(std::span<const uint8_t>(data, size));
    // Every guid is 16 bytes and every name at least its length byte.
    if (4 + blob.msg.size() * 16 + blob.names.size() > size) __builtin_trap();
  } catch (const morvane::Framework::DataError&) {
  }
  return 0;
}
