#pragma once
// The language table "Lan.ini" and the current language section. Its "region" section names the
// language: its key "lan" names another key of "region", whose value names the language section.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ini/INIReader.h"

class Language {
 public:
  using INIReader = morvane::Framework::INIReader;
  using INISection = morvane::Framework::INISection;

  static inline std::shared_ptr<INIReader> lanReader;

  // Loads the table: in the editor "Assets/StreamingAssets/Lan.ini"; on an Android device from
  // the app package; elsewhere LocalSetting::streamPath + "/Lan.ini". A missing file leaves the
  // table empty.
  static void Initial();
  // Follows the region chain; false, with the current section unchanged, when a step is missing.
  static bool SetDefLanguage();
  static std::optional<std::string> GetValue(std::string_view key);
  static const INISection* Current() { return lanSec.get(); }

  static void Reset();

 private:
  // Shares ownership of its table, so a reload does not pull the section away.
  static inline std::shared_ptr<const INISection> lanSec;
};
