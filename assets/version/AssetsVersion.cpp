/*
 * Reads the version document and decides how the installed app relates to the published one.
 * ParseAssetsVersion tolerates missing or mistyped fields, which fall back to empty or 0, and
 * drops versions that could not serve as plain file names. SetAppVersion compares two dotted
 * versions through CompareNumber and keeps the outcome in AppVersion's static state, where later
 * calls also find the network version.
 */
#include "assets/version/AssetsVersion.h"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "framework/io/SafePath.h"

namespace {

using nlohmann::json;

// A missing or null field is quietly empty; one of another type is empty too, but logged.
std::string ReadString(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return {};
  if (!it->is_string()) {
    engine::Log::Warning(std::string("version document: \"") + key + "\" is not text, ignored");
    return {};
  }
  return it->get<std::string>();
}

int32_t ReadInt(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return 0;
  if (it->is_number_integer()) {
    // Unsigned values are tested as such, because one above the signed 64-bit range would turn
    // negative when read as int64 and could then pass the range check.
    if (it->is_number_unsigned()) {
      auto v = it->get<uint64_t>();
      if (v <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(v);
    } else {
      auto v = it->get<int64_t>();
      if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
    }
  }
  engine::Log::Warning(std::string("version document: \"") + key + "\" is not a 32-bit integer, ignored");
  return 0;
}

// The value becomes part of a file name inside a folder of ours: it must keep that name a plain
// name of that folder.
void KeepFileName(std::string& value, const char* key, const std::string& prefix, const std::string& suffix) {
  if (value.empty()) return;
  const std::string name = prefix + value + suffix;
  auto normal = morvane::SafePath::Normalize(name);
  // The whole name is tested, not just the value: it must come back from Normalize unchanged and
  // hold no slash. An assversion of "1/2" would make "assets1/2.txt" and is cleared.
  if (!normal || *normal != name || name.find('/') != std::string::npos) {
    engine::Log::Error(std::string("version document: \"") + key + "\" would name a file outside its folder (" +
                       value + "), dropped");
    value.clear();
  }
}

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whitespace around the number and one plus sign are allowed, so " +7 " gives 7. Empty text, "7b"
// and anything beyond 32 bits count as 0.
int32_t ParsePart(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return 0;  // "+-1" is no number
  }
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return 0;
  return v;
}

// Empty parts are kept, so "1.2." has three, and the part count matters to CompareNumber. The
// views point into the text passed in.
std::vector<std::string_view> SplitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

std::shared_ptr<AssetsVersion> ParseAssetsVersion(std::string_view text) {
  // With exceptions turned off, malformed text yields a discarded value, which the next test
  // catches.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::Log::Error("version document is not a JSON object: " + std::string(text.substr(0, 200)));
    return nullptr;
  }
  auto v = std::make_shared<AssetsVersion>();
  v->assversion = ReadString(doc, "assversion");
  v->firstpack = ReadString(doc, "firstpack");
  // Null when missing, as the app version decision tells a missing version from an empty one.
  if (auto it = doc.find("appversion"); it != doc.end() && !it->is_null()) v->appversion = ReadString(doc, "appversion");
  v->codeversion = ReadString(doc, "codeversion");
  v->temp = ReadInt(doc, "temp");
  v->inisize = ReadInt(doc, "inisize");
  v->combine = ReadInt(doc, "combine");
  v->cbsize = ReadInt(doc, "cbsize");
  KeepFileName(v->assversion, "assversion", "assets", ".txt");
  KeepFileName(v->firstpack, "firstpack", "", "");
  if (v->appversion && !v->appversion->empty()) {
    KeepFileName(*v->appversion, "appversion", "app", ".apk");
    // Null rather than empty, so a rejected version is treated as a missing one.
    if (v->appversion->empty()) v->appversion.reset();  // dropped
  }
  return v;
}

// Without a built-in version the state is IsLatest and the network version is left alone.
int32_t AppVersion::SetAppVersion(std::optional<std::string_view> buildinVersion,
                                  std::optional<std::string_view> appversion) {
  AppState result = AppState::IsLatest;
  if (buildinVersion && !buildinVersion->empty()) {
    // A network version that is already known wins; the argument only fills in when there is none.
    if (!network_app_version || network_app_version->empty()) {
      if (appversion) network_app_version = std::string(*appversion);
      else network_app_version.reset();
    }
    std::optional<std::string_view> net;
    if (network_app_version) net = *network_app_version;
    const int32_t c = CompareNumber(buildinVersion, net);
    // Built-in 1.3.0 against network 1.2.0 compares as 1 and gives InReview, equal versions give
    // IsLatest, and 1.1.0 gives NeedUpdate. With no network version at all the comparison is 1 as
    // well.
    result = c == 1 ? AppState::InReview : c == 0 ? AppState::IsLatest : AppState::NeedUpdate;
  }
  appState = result;
  return static_cast<int32_t>(result);
}

int32_t AppVersion::CompareNumber(std::optional<std::string_view> first, std::optional<std::string_view> second) {
  // Tested first, so two absent versions also give -1, not 0.
  if (!first) return -1;
  if (!second) return 1;
  if (*first == *second) return 0;
  auto a = SplitDots(*first);
  auto b = SplitDots(*second);
  // The part count decides before any number is looked at: "1.0.0" ranks above "2.0".
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int32_t x = ParsePart(a[i]);
    const int32_t y = ParsePart(b[i]);
    // Parts compare as numbers, not as text: "1.10" is above "1.9" because 10 exceeds 9.
    if (x != y) return x > y ? 1 : -1;
  }
  // Reached when the texts differ but their numbers agree, as with "1.02" and "1.2".
  return 0;
}

void AppVersion::Reset() {
  network_app_version.reset();
  appState = AppState::IsLatest;
  OverseasKey.reset();
}
