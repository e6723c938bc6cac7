// The asset-list INI dialect on arbitrary bytes: load, then look up every section and key found
// (by string and by span) and a few that are not there.
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/data/DataError.h"
#include "framework/ini/FastIni.h"

using morvane::Framework::DataError;
using morvane::Framework::FastIni;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FastIni ini;
  try {
    ini.LoadData(std::span<const uint8_t>(data, size));
  } catch (const DataError&) {
    // The lines before the repeated name stay loaded and must still be searchable.
  }
  const FastIni::SectionMap* sections = ini.Sections();
  if (sections == nullptr) __builtin_trap();
  for (const auto& [name, keys] : *sections) {
    if (ini.FindSection(name.View()) != &keys) __builtin_trap();
    for (const auto& [key, value] : keys) {
      const auto found = ini.GetValue(name, key);
      if (!found || *found != value.View()) __builtin_trap();
      (void)ini.GetValue(name.View(), key.View());
    }
  }
  (void)ini.GetValue("basis", "");
  (void)ini.GetValue("", "x");
  return 0;
}
