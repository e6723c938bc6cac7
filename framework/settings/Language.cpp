/*
 * Picks one section of the language table and answers text lookups from it. The table is loaded on
 * the first selection if nobody loaded it before, and lookups give nothing until a selection has
 * succeeded.
 */
#include "framework/settings/Language.h"

#include "engine/core/Application.h"
#include "framework/device/JavaTool.h"
#include "framework/settings/LocalSetting.h"

using morvane::Framework::INIReader;
using morvane::Framework::INISection;

void Language::Initial() {
  auto reader = std::make_shared<INIReader>();
  if (engine::Application::IsEditor()) {
    reader->LoadFromFile("Assets/StreamingAssets/Lan.ini");
  } else if (engine::Application::IsAndroid()) {
    if (auto bytes = JavaTool::ReadFile("Lan.ini")) reader->LoadData(std::span<const uint8_t>(*bytes));
  } else {
    std::string stream = LocalSetting::streamPath.empty() ? engine::Application::StreamingAssetsPath()
                                                          : LocalSetting::streamPath;
    reader->LoadFromFile(stream + "/Lan.ini");
  }
  // Only the table is replaced here: GetValue keeps answering from the old section until
  // SetDefLanguage succeeds on the new table.
  lanReader = std::move(reader);
}

bool Language::SetDefLanguage() {
  if (!lanReader) Initial();
  const INISection* region = lanReader->FindSection("region");
  if (!region) return false;
  const std::string* lan = region->GetValue("lan");
  if (!lan) return false;
  // The value of "lan" is itself a key: with lan=cn and cn=Chinese in "region", the section chosen
  // is "Chinese".
  const std::string* name = region->GetValue(*lan);
  if (!name) return false;
  const INISection* section = lanReader->FindSection(*name);
  if (!section) return false;
  lanSec = std::shared_ptr<const INISection>(lanReader, section);
  return true;
}

std::optional<std::string> Language::GetValue(std::string_view key) {
  if (!lanSec) return std::nullopt;
  if (const std::string* v = lanSec->GetValue(key)) return *v;
  return std::nullopt;
}

void Language::Reset() {
  lanReader.reset();
  lanSec.reset();
}
