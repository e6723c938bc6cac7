/*
 * Turns asset keys into file paths through the net assets list and notes which keys were asked
 * for. Loading settles the text's line ends, filters out names that leave the asset folder and
 * hands the rest to one shared table. A lookup finds section and key there, cuts the entry path
 * out of the value and, where a usable file is wanted, tests it against the disk and the built-in
 * set. Lookups therefore find nothing before a list is loaded, and built-in answers also need
 * LoadBuildInAssetsVersion. Several lookups feed the bundle-use record unless
 * LocalSetting::IsChannel is set; the save methods write that record out.
 */
#include "assets/version/AssetsVersionControl.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>

#include "framework/settings/LocalSetting.h"
#include "assets/version/AssetsVersion.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/ThreadPool.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "framework/core/MacroDefinition.h"
#include "framework/data/DataError.h"
#include "framework/data/FileBytes.h"
#include "framework/device/JavaTool.h"
#include "framework/io/SafePath.h"
#include "framework/strings/Utf8.h"

using morvane::Framework::FastIni;
using morvane::Framework::StringSpan;

namespace {

// State that belongs to the static class but stays out of its header. Reset replaces it as a whole
// together with the public statics.
struct ListState {
  // Path of the last list file that was read, even if that file was empty; a missing file is not
  // noted here, so asking for it again tries the disk again.
  std::string lastPath;
  // Sections kept by the filter, in file order. A section that opens twice in the text is listed
  // twice.
  std::vector<std::string> sectionOrder;
  // Index over abUseRecords: it answers "seen already?" without a scan, while the vector keeps the
  // order of first use. AddRecord keeps the two in step.
  std::unordered_set<std::string> recordSet;
};

// A function-local static is built on first use, so no other static initialiser can reach it too
// early.
ListState& L() {
  static ListState s;
  return s;
}

// Demands that normalising changes nothing: a path that Normalize rejects or would rewrite is
// refused, so the text that was checked is exactly the text later joined to the folder.
bool IsContained(std::string_view path) {
  auto normal = morvane::SafePath::Normalize(path);
  return normal && *normal == path;
}

// Keeps the lines of a list whose names stay inside the asset folder. Parses the way the table
// does: '\n' ends a line, "[" opens a section named up to "]", other lines split at the first
// "=". Records the section order on the way.
std::string KeepContained(std::string_view text, std::vector<std::string>& order) {
  std::string out;
  out.reserve(text.size());
  order.clear();
  std::string section;
  // Until the first section header, lines pass through unchecked and stay in the text.
  bool haveSection = false;
  bool dropSection = false;
  std::size_t start = 0;
  const std::size_t n = text.size();
  while (start < n) {
    std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? n : lf;
    std::string_view line = text.substr(start, end - start);
    bool keep = true;
    if (!line.empty() && line.front() == '[') {
      const std::size_t close = line.find(']', 1);
      // With "[ui/icons]" the bracket closes at index 9, so substr(1, 8) gives "ui/icons". Without
      // a closing bracket the rest of the line is the name.
      section = std::string(line.substr(1, (close == std::string_view::npos ? line.size() : close) - 1));
      haveSection = true;
      // The empty section is the asset folder itself.
      dropSection = section != "combine" && !section.empty() && !IsContained(section);
      // The flag outlives this line: the entries under a dropped header must go too, or they would
      // be read as entries of the section before it.
      if (dropSection) {
        engine::Log::Error("net assets list: section [" + section + "] leads out of the asset folder, dropped");
        keep = false;
      } else {
        order.push_back(section);
      }
    } else if (haveSection && !line.empty() && line.front() != '#') {
      if (dropSection) {
        keep = false;
      } else {
        // Every entry is checked, the one with an empty key too: the table accepts "=" as the
        // first character of any line but the text's first.
        const std::size_t eq = line.find('=');
        // A line without "=" carries no value to check and is kept as it is.
        if (eq != std::string_view::npos) {
          std::string_view value = line.substr(eq + 1);
          bool ok;
          if (section == "combine") {
            // Values of "combine" are tested whole, without cutting at a comma, and may be empty.
            ok = value.empty() || IsContained(value);
          } else {
            const std::string entry = AssetsVersionControl::EntryPathOf(section, value);
            // An empty section gives an entry such as "/a.bin"; its leading slash is skipped so
            // that "a.bin" is what gets checked.
            const std::string_view inFolder = section.empty() ? std::string_view(entry).substr(1) : std::string_view(entry);
            // The size test refuses an entry that names no file: for section "ui" and an empty
            // value the entry is "ui/", 3 characters, which is not more than 2 + 1.
            ok = IsContained(inFolder) && entry.size() > section.size() + 1;
          }
          if (!ok) {
            engine::Log::Error("net assets list: entry \"" + std::string(line) + "\" of [" + section +
                               "] leads out of the asset folder, dropped");
            keep = false;
          }
        }
      }
    }
    if (keep) {
      out.append(line);
      // The line end is copied only where the source had one, so a last line without it stays that
      // way.
      if (lf != std::string_view::npos) out.push_back('\n');
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return out;
}

// The list's text as the table reads it: without a byte-order mark, and with CRLF line ends read
// as LF (a carriage return would otherwise end every line's last field and every name).
std::string ListText(std::string_view raw) {
  raw = morvane::Framework::StripBom(raw);
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only the '\r' of a "\r\n" pair is skipped; one standing alone, or at the very end of the
    // text, is kept.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

// Needs NetVersion to exist already; both LoadNetVersion forms create it first. The section order
// is replaced before the table is filled, so it stands even when the table throws halfway.
void LoadText(const std::string& text) {
  auto& list = AssetsVersionControl::NetVersion;
  const std::string kept = KeepContained(text, L().sectionOrder);
  try {
    // The text form: the byte form would drop a second byte-order mark and so read a first
    // line that the filter above did not see as a section.
    list->LoadData(kept);
  } catch (const std::exception& e) {
    // The lines before the fault stay loaded.
    engine::Log::Error(std::string("net assets list: ") + e.what());
  }
}

// The section and key of a bundle key split at its last "/".
std::pair<std::string_view, std::string_view> SplitLast(std::string_view key) {
  // "ui/main/panel" splits into "ui/main" and "panel". A key without a slash gets the empty
  // section here, whereas GetAssetsPath and GetAssetsSize fall back to sec_Basis.
  auto slash = key.find_last_of('/');
  if (slash == std::string_view::npos) return {std::string_view(), key};
  return {key.substr(0, slash), key.substr(slash + 1)};
}

std::optional<std::string_view> Lookup(std::string_view sec, std::string_view key) {
  auto& list = AssetsVersionControl::NetVersion;
  if (!list) return std::nullopt;
  return list->FindValue(sec, key);
}

bool IsPlainFile(const std::string& path) {
  // The error_code form keeps a path that cannot be examined from throwing; it simply counts as no
  // file.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A start at or past the end gives the empty string, which is how an unchanged record reads.
std::string JoinFrom(const std::vector<std::string>& names, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < names.size(); ++i) {
    if (i > from) out += ",";
    out += names[i];
  }
  return out;
}

// Reads the number between the first '_' and the next '_' or ',': "res_12_b" gives 12. Without any
// '_' the caller's fallback is returned; an empty, malformed or overflowing number gives 0.
int64_t NumberAfterUnderscore(std::string_view s, int64_t missing) {
  auto u = s.find('_');
  if (u == std::string_view::npos) return missing;
  std::string_view rest = s.substr(u + 1);
  auto stop = rest.find_first_of("_,");
  if (stop != std::string_view::npos) rest = rest.substr(0, stop);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  // Requiring the parse to stop at the end refuses a half-numeric part: "12b" gives 0, not 12.
  if (ec != std::errc() || p != rest.data() + rest.size() || rest.empty()) return 0;
  return v;
}

std::string TodayName() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // UploadRecord calls this on a pool thread, so the form that fills a caller's buffer is used
  // instead of std::localtime, whose result is shared.
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return std::string(buf) + ".txt";
}

}  // namespace

std::string AssetsVersionControl::EntryPathOf(std::string_view section, std::string_view value) {
  const auto comma = value.find(',');
  // For section "ui", "a_1,20" gives "ui/a_1", while ",20" keeps its comma and gives "ui/,20".
  std::string_view real = comma == std::string_view::npos || comma == 0 ? value : value.substr(0, comma);
  std::string out(section);
  out += '/';
  out += real;
  return out;
}

std::shared_ptr<FastIni> AssetsVersionControl::LoadNetVersion(const std::string& path) {
  // The table object is created once and then refilled, so everyone holding the pointer sees the
  // newly loaded content.
  if (!NetVersion) NetVersion = std::make_shared<FastIni>();
  engine::Log::Info("LoadNetVersion: " + path);
  if (path == L().lastPath) return NetVersion;
  auto bytes = morvane::Framework::ReadFileBytes(path);
  if (!bytes) {
    NetVersion->LoadData(std::string());
    L().sectionOrder.clear();
    return NetVersion;
  }
  // The emptiness test comes after the mark is dropped: a file holding only a mark is empty.
  const std::string text = ListText(morvane::Framework::Utf8Sanitize(*bytes));
  if (!text.empty()) LoadText(text);
  L().lastPath = path;
  return NetVersion;
}

std::shared_ptr<FastIni> AssetsVersionControl::LoadNetVersion(std::span<const uint8_t> data) {
  if (!NetVersion) NetVersion = std::make_shared<FastIni>();
  // Unlike the path form, this one has no emptiness test: empty data is loaded too and so empties
  // the table and the section order.
  LoadText(ListText(
      morvane::Framework::Utf8Sanitize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()))));
  return NetVersion;
}

const std::vector<std::string>& AssetsVersionControl::SectionOrder() { return L().sectionOrder; }

void AssetsVersionControl::LoadBuildInAssetsVersion() {
  std::optional<std::string> text;
  // On an Android device the package's files are not ordinary files on disk, so they are read
  // through JavaTool; elsewhere the streaming folder can be opened directly.
  if (engine::Application::IsEditor() || !engine::Application::IsAndroid()) {
    text = morvane::Framework::ReadFileBytes(engine::Application::StreamingAssetsPath() + "/" +
                                             LocalSetting::platform + "/assets.txt");
  } else if (auto bytes = JavaTool::ReadFile(MacroDefinition::platform + "/assets.txt")) {
    text = morvane::Framework::Utf8Sanitize(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  // A failed read leaves the set from an earlier load in place.
  if (!text) return;
  *text = std::string(morvane::Framework::StripBom(*text));
  auto set = std::make_shared<std::unordered_set<std::string>>();
  std::size_t start = 0;
  // Splits at commas without trimming: "a,b" gives two names, and an empty text or a trailing
  // comma adds an empty one. Names have to match entry paths character for character.
  while (true) {
    auto comma = text->find(',', start);
    set->insert(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  BuildInAssets = std::move(set);
}

bool AssetsVersionControl::ExsistBuildInValue(const std::string& uid) {
  return BuildInAssets && BuildInAssets->count(uid) != 0;
}

std::string AssetsVersionControl::GetAssetsPath(const std::string& bundleName) {
  // Recorded before the lookup and in the caller's spelling, so keys the list does not know are
  // recorded as well.
  if (!LocalSetting::IsChannel) AddRecord(bundleName);
  // The prefix test is case-sensitive and covers any key starting with "ui": "ui/Main/Panel" is
  // looked up as section "ui/main", key "panel".
  std::string key = bundleName.rfind("ui", 0) == 0 ? morvane::Framework::Utf8ToLower(bundleName) : bundleName;
  auto slash = key.find_last_of('/');
  if (slash == std::string::npos) return GetNewAssetsPath(sec_Basis, key);
  return GetNewAssetsPath(key.substr(0, slash), key.substr(slash + 1));
}

std::string AssetsVersionControl::GetNewAssetsPath(const std::string& sec, const std::string& key) {
  return GetNewAssetsPath(sec, key, LocalSetting::ABSuffix);
}

std::string AssetsVersionControl::GetNewAssetsPath(const std::string& sec, const std::string& key,
                                                   const std::string& suffix) {
  auto value = Lookup(sec, key);
  if (!value) return {};
  const std::string entry = EntryPathOf(sec, *value);
  std::string local = LocalSetting::AssetsPath + "/" + entry + suffix;
  if (IsPlainFile(local)) return local;
  // The built-in set holds entry paths without the suffix, so the test uses the bare entry and the
  // suffix is added only to the path.
  if (ExsistBuildInValue(entry)) return LocalSetting::streamPath + "/" + LocalSetting::platform + "/" + entry + suffix;
  return {};
}

// Names where the downloaded copy belongs without testing that it is there. An unlisted key leaves
// realName without a value and returns the empty string.
std::string AssetsVersionControl::GetNetFilePath(const StringSpan& sec, const StringSpan& key,
                                                 std::optional<std::string>& realName) {
  if (!LocalSetting::IsChannel && sec.Source()) AddRecord(*sec.Source());
  realName.reset();
  auto value = Lookup(sec.View(), key.View());
  if (!value) return {};
  realName = EntryPathOf(sec.View(), *value);
  return LocalSetting::AssetsPath + "/" + *realName + LocalSetting::ABSuffix;
}

std::string AssetsVersionControl::GetBuildInPath(const StringSpan& sec, const StringSpan& key) {
  std::string ignored;
  return GetBuildInPath(sec, key, ignored);
}

std::string AssetsVersionControl::GetBuildInPath(const StringSpan& sec, const StringSpan& key, std::string& realName) {
  realName.clear();
  if (!BuildInAssets) return {};
  auto value = Lookup(sec.View(), key.View());
  if (!value) return {};
  // Set before the built-in test on purpose of the result: an empty path with a filled realName
  // means the key is listed but not in the package.
  realName = EntryPathOf(sec.View(), *value);
  if (!ExsistBuildInValue(realName)) return {};
  return LocalSetting::streamPath + "/" + LocalSetting::platform + "/" + realName + LocalSetting::ABSuffix;
}

std::string AssetsVersionControl::GetRealName(const std::string& key) {
  auto [sec, name] = SplitLast(key);
  auto value = Lookup(sec, name);
  if (!value) return {};
  return EntryPathOf(sec, *value);
}

// Reads the second field of the value: "a_1,2048,7" gives 2048. An unlisted key, a missing or
// malformed field, or a number beyond 32 bits gives 0.
int32_t AssetsVersionControl::GetAssetsSize(const std::string& bundleName) {
  std::string_view sec = sec_Basis;
  std::string_view name = bundleName;
  auto slash = bundleName.find_last_of('/');
  // A slash at position 0 does not split: "/x" is looked up whole in the basis section.
  if (slash != std::string::npos && slash != 0) {
    sec = std::string_view(bundleName).substr(0, slash);
    name = std::string_view(bundleName).substr(slash + 1);
  }
  auto value = Lookup(sec, name);
  if (!value) return 0;
  auto first = value->find(',');
  if (first == std::string_view::npos) return 0;
  std::string_view size = value->substr(first + 1);
  if (auto second = size.find(','); second != std::string_view::npos) size = size.substr(0, second);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(size.data(), size.data() + size.size(), v);
  if (ec != std::errc() || p != size.data() + size.size()) return 0;
  return v;
}

std::optional<std::string> AssetsVersionControl::GetNetValue(const std::string& block, const std::string& key) {
  if (!NetVersion) return std::nullopt;
  if (!LocalSetting::IsChannel) AddRecord(block + "/" + key);
  auto v = Lookup(block, key);
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

std::optional<std::string> AssetsVersionControl::GetNetValue(const StringSpan& block, const StringSpan& key) {
  if (!NetVersion) return std::nullopt;
  if (!LocalSetting::IsChannel && block.Source()) AddRecord(*block.Source());
  auto v = Lookup(block.View(), key.View());
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// Asks the list only; a listed asset may still have no file on disk.
bool AssetsVersionControl::ExsitsAsset(const std::string& key) {
  auto [sec, name] = SplitLast(key);
  return Lookup(sec, name).has_value();
}

std::optional<std::string> AssetsVersionControl::QueryKeyValueWithGUID(const std::string& guid, std::string& section) {
  if (!NetVersion) return std::nullopt;
  for (const auto& sec : L().sectionOrder) {
    // These are prefix tests, so "ui/main" and "images2" are skipped as well. Among the remaining
    // sections the first in file order that has the key wins, and section is left untouched when
    // none does.
    if (sec.rfind("images", 0) == 0 || sec.rfind("ui", 0) == 0) continue;
    if (auto v = NetVersion->FindValue(sec, guid)) {
      section = sec;
      return std::string(*v);
    }
  }
  return std::nullopt;
}

void AssetsVersionControl::AddRecord(const std::string& bundleName) {
  // The list may have been reset or set to null by the scripts, so the index starts over with it.
  if (!abUseRecords) {
    abUseRecords.emplace();
    L().recordSet.clear();
  }
  if (L().recordSet.size() != abUseRecords->size()) {
    // The scripts may have replaced the list; rebuild the index.
    L().recordSet = std::unordered_set<std::string>(abUseRecords->begin(), abUseRecords->end());
  }
  if (L().recordSet.insert(bundleName).second) abUseRecords->push_back(bundleName);
}

std::string AssetsVersionControl::GetRecord() { return abUseRecords ? JoinFrom(*abUseRecords, 0) : std::string(); }

// Hands out the records from index on and moves index to the end: with 5 records, index 3 returns
// the last two and becomes 5, and the same call again returns nothing. A negative index starts at
// 0; without a record, index stays as it is.
std::string AssetsVersionControl::GetRecord(int32_t& index) {
  if (!abUseRecords) return {};
  const std::size_t from = index < 0 ? 0 : static_cast<std::size_t>(index);
  std::string out = JoinFrom(*abUseRecords, from);
  index = static_cast<int32_t>(abUseRecords->size());
  return out;
}

void AssetsVersionControl::SaveLoadRecord() {
  // A negative rTime means the stored total has not been read yet in this run.
  if (rTime < 0) rTime = LocalSetting::GetInt("GameTime", "abload");
  const auto now = static_cast<int32_t>(engine::Time::realtimeSinceStartup());
  // Adds only the seconds since the previous save: with rTime 100, gTime 10 and now 25 the total
  // becomes 115, and gTime moves to 25 so that they are not counted twice.
  rTime += now - gTime;
  gTime = now;
  const std::string path = LocalSetting::persistentDataPath + "/abload.txt";
  std::error_code ec;
  std::filesystem::create_directories(LocalSetting::persistentDataPath, ec);
  std::string content = morvane::Framework::ReadFileBytes(path).value_or(std::string());
  // Each save adds one line, the total time, "=" and the keys first used since the last save;
  // lastCount is advanced by the call.
  content += std::to_string(rTime) + "=" + GetRecord(lastCount) + "\n";
  try {
    morvane::Framework::WriteFileAtomically(path, content);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("bundle-use record: ") + e.what());
  }
}

// Stores the total SaveLoadRecord has built up, which a later run's first save reads back and
// continues from.
void AssetsVersionControl::SaveRecordTime() {
  if (rTime < 0) rTime = 0;
  LocalSetting::SetInt("GameTime", "abload", rTime);
}

// Writes the complete list, one key per line, over the previous file. Without a record the file is
// left alone.
void AssetsVersionControl::WriteRecord() {
  if (!abUseRecords) return;
  std::string text;
  for (std::size_t i = 0; i < abUseRecords->size(); ++i) {
    if (i) text += "\n";
    text += (*abUseRecords)[i];
  }
  try {
    std::error_code ec;
    std::filesystem::create_directories(LocalSetting::persistentDataPath, ec);
    morvane::Framework::WriteFileAtomically(LocalSetting::persistentDataPath + "/abbuse.txt", text);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("bundle-use list: ") + e.what());
  }
}

void AssetsVersionControl::UploadRecord(const std::string& url, const std::string& saveFolder, bool overwrite) {
  // Built before the task is posted, so the pool thread works on copies and does not touch
  // LocalSetting.
  const std::string file = LocalSetting::persistentDataPath + "/abload.txt";
  engine::ThreadPool::Shared().Post([url, saveFolder, overwrite, file] {
    try {
      auto bytes = morvane::Framework::ReadFileBytes(file);
      if (!bytes) return;  // nothing recorded yet
      auto request = engine::WebRequest::Post(
          url, {engine::MultipartFormSection::File("file", std::vector<uint8_t>(bytes->begin(), bytes->end()), "abload.txt")});
      if (overwrite) request->SetRequestHeader("over", "1");
      request->SetRequestHeader("rp", saveFolder);
      request->SetRequestHeader("sn", TodayName());
      if (request->Perform()) {
        engine::Log::Info("record上传完毕!");
      } else {
        engine::Log::Error(request->error() + "\n" + "WebException: " + request->error());
      }
      request->Dispose();
    } catch (...) {
      // Any other failure ends the task.
    }
  });
}

std::string AssetsVersionControl::RecordServerUrl() {
  std::string url = LocalSetting::GetUrl("RecordUrl").value_or("");
  // An empty "RecordUrl" counts as a missing one.
  if (url.empty()) url = LocalSetting::baseurl + "abrecord";
  return url;
}

void AssetsVersionControl::UploadRecord() { UploadRecord(RecordServerUrl(), "o/abRecord", true); }

int32_t AssetsVersionControl::CompareNumber(std::optional<std::string_view> first,
                                            std::optional<std::string_view> second) {
  return AppVersion::CompareNumber(first, second);
}

// True when the net version is at least as high as both others, so equal versions pass. A null
// netStr always fails.
bool AssetsVersionControl::CompareVersion2(std::optional<std::string_view> netStr,
                                           std::optional<std::string_view> curStr,
                                           std::optional<std::string_view> oriStr) {
  return CompareNumber(netStr, curStr) >= 0 && CompareNumber(netStr, oriStr) >= 0;
}

// Strict, and numeric instead of textual: "res_12" is above "res_9" because 9 < 12. The fallbacks
// differ, -1 for the second and 0 for the first, so a first string without '_' still beats a
// second without one.
bool AssetsVersionControl::CompareString(std::optional<std::string_view> first,
                                         std::optional<std::string_view> second) {
  if (!first) return false;
  if (!second) return true;
  return NumberAfterUnderscore(*second, -1) < NumberAfterUnderscore(*first, 0);
}

bool AssetsVersionControl::CompareVersion(std::optional<std::string_view> netStr,
                                          std::optional<std::string_view> curStr,
                                          std::optional<std::string_view> oriStr) {
  return CompareString(netStr, curStr) && CompareString(netStr, oriStr);
}

void AssetsVersionControl::Reset() {
  BuildInAssets.reset();
  NetVersion.reset();
  buildInAssVersion = "0.0.1";
  tmp.clear();
  lastCount = 0;
  rTime = -1;
  gTime = 0;
  abUseRecords.reset();
  // Also forgets the last path; otherwise loading the same file again would return the new, empty
  // table without reading it.
  L() = ListState{};
}
