// The net assets list on arbitrary bytes, loaded the way the update steps load it: whatever the
// text, every entry that survives the load names a file inside the asset folder, and every
// lookup answers without reading out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "assets/version/AssetsVersionControl.h"
#include "engine/core/Log.h"
#include "framework/io/SafePath.h"

namespace {

bool Contained(const std::string& path) {
  auto normal = morvane::SafePath::Normalize(path);
  return normal && *normal == path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Reset();
  AssetsVersionControl::Reset();
  auto list = AssetsVersionControl::LoadNetVersion(std::span<const uint8_t>(data, size));
  const auto* sections = list->Sections();
  if (sections == nullptr) __builtin_trap();
  for (const auto& [name, keys] : *sections) {
    const std::string section(name.View());
    if (section == "combine") continue;
    if (!section.empty() && !Contained(section)) __builtin_trap();
    for (const auto& [key, value] : keys) {
      const std::string entry = AssetsVersionControl::EntryPathOf(section, value.View());
      if (!Contained(section.empty() ? entry.substr(1) : entry)) __builtin_trap();
      const std::string bundleKey = section + "/" + std::string(key.View());
      // A key with a "/" of its own is split elsewhere by the lookups.
      if (key.View().find('/') == std::string_view::npos && AssetsVersionControl::GetRealName(bundleKey) != entry)
        __builtin_trap();
      (void)AssetsVersionControl::GetAssetsSize(bundleKey);
      (void)AssetsVersionControl::GetAssetsPath(bundleKey);
    }
  }
  AssetsVersionControl::Reset();
  return 0;
}
