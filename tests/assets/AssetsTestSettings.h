#pragma once
// The client settings of an asset test: persistent and streaming folders under a temporary root,
// loaded the way the app loads them (with a minimal built-in defaults file).
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/MacroDefinition.h"
#include "framework/settings/LocalSetting.h"

namespace morvane::test {

inline void UseTempSettings(const std::filesystem::path& root) {
  LocalSetting::Reset();
  MacroDefinition::Reset();
  LocalSetting::persistentDataPath = (root / "persistent").string();
  LocalSetting::streamPath = (root / "streaming").string();
  std::filesystem::create_directories(LocalSetting::persistentDataPath);
  std::filesystem::create_directories(LocalSetting::streamPath);
  std::ofstream(LocalSetting::streamPath + "/BaseSetting.ini") << "[Option]\nnet=test\n[test]\nAssetsUrl=\n";
  LocalSetting::Initial();
  if (!LocalSetting::assetsOption) LocalSetting::assetsOption = std::make_shared<AssetsOption>();
}

}  // namespace morvane::test
