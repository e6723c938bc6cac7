/*
 * Holds the integer settings in memory, keyed by block and name, and puts the client settings back
 * to their defaults.
 */
#include "assets/version/AssetSettings.h"

#include <map>
#include <utility>

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
std::map<std::pair<std::string, std::string>, int32_t>& Ints() {
  static std::map<std::pair<std::string, std::string>, int32_t> ints;
  return ints;
}
}  // namespace

int32_t AssetSettings::GetInt(const std::string& block, const std::string& name) {
  auto it = Ints().find({block, name});
  // Uses find, since operator[] would add an entry for each name merely asked about.
  return it == Ints().end() ? 0 : it->second;
}

void AssetSettings::SetInt(const std::string& block, const std::string& name, int32_t value) {
  Ints()[{block, name}] = value;
}

std::string AssetSettings::GetUrl(const std::string&) { return {}; }

void AssetSettings::Reset(const std::string& root) {
  platform = "android";
  persistentDataPath = root.empty() ? std::string() : root + "/persistent";
  streamPath = root.empty() ? std::string() : root + "/streaming";
  // Builds on persistentDataPath, which must be set first: root "/t" gives
  // "/t/persistent/android".
  AssetsPath = root.empty() ? std::string() : persistentDataPath + "/" + platform;
  RecordPath = root.empty() ? std::string() : persistentDataPath + "/assets";
  ABSuffix = ".ab";
  bundleUrl.clear();
  baseurl.clear();
  IsChannel = false;
  noCheckAB = false;
  Ints().clear();
}
