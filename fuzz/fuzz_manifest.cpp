// The dependency manifest from arbitrary bytes; when it loads, every bundle's dependencies are
// walked (each name at most once, so the list never outgrows the name table).
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/DataError.h"
#include "framework/data/ManifestReader.h"

using morvane::Framework::DataError;
using morvane::Framework::ManifestReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ManifestReader m;
  try {
    m.LoadFromData(std::span<const uint8_t>(data, size));
  } catch (const DataError&) {
    if (m.Loaded()) __builtin_trap();  // a failed first load leaves nothing loaded
    return 0;
  }
  for (const auto& [name, position] : m.valuePairs()) {
    std::vector<std::string> list;
    m.GetDependence(list, name);
    if (list.size() > m.keys().size()) __builtin_trap();
  }
  std::vector<std::string> list{"a"};
  m.GetDependence(list, "no such bundle");
  return 0;
}
