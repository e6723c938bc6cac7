/*
 * Turns the server's version text into a record that the settings can use without checking it
 * again. Parsing comes first, then a typed read of each field, and last a check of the three
 * values that become file names. A bad field costs only that field: it is logged and left null or
 * 0, while the rest of the record survives.
 */
#include "framework/settings/AssetsVersion.h"

#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "framework/io/SafePath.h"

namespace {

using nlohmann::json;

// An absent key and a JSON null both give nullopt silently; an empty string is kept as a value.
std::optional<std::string> ReadString(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    engine::Log::Warning(std::string("version document: \"") + key + "\" is not text, ignored");
    return std::nullopt;
  }
  return it->get<std::string>();
}

int32_t ReadInt(const json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return 0;
  if (it->is_number_integer()) {
    // The library stores non-negative integers it parses as unsigned, so these are compared as
    // uint64_t; 3000000000 exceeds INT32_MAX and ends as 0 with a warning instead of wrapping to a
    // negative number.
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
void KeepFileName(std::optional<std::string>& value, const char* key, const std::string& prefix,
                  const std::string& suffix) {
  if (!value || value->empty()) return;
  const std::string name = prefix + *value + suffix;
  auto normal = morvane::SafePath::Normalize(name);
  // The slash test is needed besides the normalised comparison, since "assets1/2.txt" can be in
  // normal form and still name a subfolder.
  if (!normal || *normal != name || name.find('/') != std::string::npos) {
    engine::Log::Error(std::string("version document: \"") + key + "\" would name a file outside its folder (" +
                       *value + "), dropped");
    value.reset();
  }
}

}  // namespace

std::shared_ptr<AssetsVersion> AssetsVersion::FromJson(std::string_view text) {
  // With exceptions switched off, malformed text comes back as a discarded value, which the next
  // test catches.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    engine::Log::Error("version document is not a JSON object: " + std::string(text.substr(0, 200)));
    return nullptr;
  }
  auto v = std::make_shared<AssetsVersion>();
  v->assversion = ReadString(doc, "assversion");
  v->firstpack = ReadString(doc, "firstpack");
  v->appversion = ReadString(doc, "appversion");
  v->codeversion = ReadString(doc, "codeversion");
  v->temp = ReadInt(doc, "temp");
  v->inisize = ReadInt(doc, "inisize");
  v->combine = ReadInt(doc, "combine");
  v->cbsize = ReadInt(doc, "cbsize");
  KeepFileName(v->assversion, "assversion", "assets", ".txt");
  KeepFileName(v->firstpack, "firstpack", "", "");
  KeepFileName(v->appversion, "appversion", "app", ".apk");
  return v;
}
