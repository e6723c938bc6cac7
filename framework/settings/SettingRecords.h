#pragma once
// Plain records of the settings: the defaults' [Option] section, one server section, and the
// server's version document as the settings keep it.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "framework/ini/IniBinding.h"

// Read from the defaults' [Option] section by field name.
struct AssetsOption {
  std::string net{};
  bool aab = false;
  bool log = false;
  bool noCheckAB = false;
  std::string appVersion{};
  std::string uiVersion{};

  static constexpr auto IniFields() {
    using morvane::Framework::IniField;
    return std::tuple{IniField{"net", &AssetsOption::net},
                      IniField{"aab", &AssetsOption::aab},
                      IniField{"log", &AssetsOption::log},
                      IniField{"noCheckAB", &AssetsOption::noCheckAB},
                      IniField{"appVersion", &AssetsOption::appVersion},
                      IniField{"uiVersion", &AssetsOption::uiVersion}};
  }
};

// One server section; Net is the section's name.
struct ServerSetting {
  std::string Net{};
  std::string Login{};
  std::string Template{};
  std::string AssetsUrl{};
  std::string Ver{};
  std::string ZoneKey{};
  std::string SnKey{};
  std::string Channel{};
  std::string Lua{};
  std::string RVServer{};
};

// The version document the boot chain fetches; the settings keep the last one.
struct AssetsVersion {
  std::string assversion{};
  std::string firstpack{};
  std::optional<std::string> appversion{};  // null when the document has none
  std::string codeversion{};
  int32_t temp = 0;
  int32_t inisize = 0;
  int32_t combine = 0;
  int32_t cbsize = 0;
};
