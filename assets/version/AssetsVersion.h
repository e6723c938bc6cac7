#pragma once
// The version document the server publishes per asset version, and the app version decision
// that compares the built-in app version with the server's. Process-wide static state, main
// thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/settings/SettingRecords.h"

// Reads the version document (the record the settings keep, AssetsVersion): keys are the
// field names, missing keys leave "" or 0, other keys are ignored. Null (with an error in the
// log) for text that is not a JSON object. A value that names a file but would not stay a plain
// file name in its folder ("assversion", "firstpack", "appversion") is dropped with a log line.
std::shared_ptr<AssetsVersion> ParseAssetsVersion(std::string_view text);

enum class AppState : int32_t { NeedUpdate = 0, InReview = 1, IsLatest = 2 };

class AppVersion {
 public:
  // The server's app version, set by the first comparison only.
  static inline std::optional<std::string> network_app_version;
  static inline AppState appState = AppState::IsLatest;
  static inline std::optional<std::string> OverseasKey;  // set by the scripts only

  static bool IsInReview() { return appState == AppState::InReview; }
  static bool IsInOverseas() { return OverseasKey.has_value() && !OverseasKey->empty(); }

  // Compares the built-in version with the server's; stores and returns the outcome.
  static int32_t SetAppVersion(std::optional<std::string_view> buildinVersion,
                               std::optional<std::string_view> appversion);
  // -1, 0 or 1. Null first: -1; null second: 1; equal: 0. Otherwise the version with more
  // '.'-separated parts is greater, else the first differing part decides (each part a decimal
  // 32-bit number with optional white space and sign; a part that does not parse counts 0).
  static int32_t CompareNumber(std::optional<std::string_view> first, std::optional<std::string_view> second);

  // Tests.
  static void Reset();
};
