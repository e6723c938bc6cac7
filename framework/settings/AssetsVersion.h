#pragma once
// The version document the server publishes per asset version; the settings keep the last one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The version document. String fields are null (nullopt) when the document lacks them.
struct AssetsVersion {
  std::optional<std::string> assversion;   // names the net assets list "assets" + assversion + ".txt"
  std::optional<std::string> firstpack;    // names the first-pack part record ("0" or empty: none)
  std::optional<std::string> appversion;   // the server's app version; names "app" + appversion + ".apk"
  std::optional<std::string> codeversion;  // for the scripts only
  int32_t temp = 0;
  int32_t inisize = 0;
  int32_t combine = 0;
  int32_t cbsize = 0;

  // Reads the JSON text: keys are the field names, missing keys leave null or 0, other keys are
  // ignored. Null (with an error in the log) for text that is not a JSON object. A value that
  // names a file but would not stay a plain file name in its folder is dropped with a log line.
  static std::shared_ptr<AssetsVersion> FromJson(std::string_view text);
};
