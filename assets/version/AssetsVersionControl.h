#pragma once
// Which file holds an asset and where it is. The net assets list (a FastIni table the server
// publishes per asset version) names every file by section and key; the built-in list names the
// files the app package carries. Lookups answer the entry path (section "/" realName), the local
// path (downloaded copy first, then the built-in copy), the size and the raw value.
//
// The class also keeps the bundle-use record (which bundle keys the game asked for, in order of
// first use), its time-stamped file, its upload, and the version-string comparisons of the
// scripts. Static state, main thread (the record upload runs on a thread-pool task and reads only
// its arguments and the record file).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/ini/FastIni.h"
#include "framework/strings/StringSpan.h"

class AssetsVersionControl {
 public:
  static constexpr const char* sec_Public = "Public";
  static constexpr const char* sec_Basis = "basis";

  // The built-in asset list; null until loaded (then nothing counts as built in).
  static inline std::shared_ptr<std::unordered_set<std::string>> BuildInAssets;
  // The net assets list; null until first loaded; each load replaces its content.
  static inline std::shared_ptr<morvane::Framework::FastIni> NetVersion;
  static inline std::string buildInAssVersion = "0.0.1";
  static inline std::vector<std::string> tmp;  // scratch of AssetComplete

  // Loads the list file into NetVersion (the path loaded last is not read again; a missing file
  // empties the table; an empty file, or one holding only a byte-order mark, leaves it). CRLF
  // line ends read as LF. Sections and entries whose names would lead out of the asset folder
  // are dropped with a log line, entries with an empty key included. Loading bytes keeps the
  // path loaded last.
  static std::shared_ptr<morvane::Framework::FastIni> LoadNetVersion(const std::string& path);
  static std::shared_ptr<morvane::Framework::FastIni> LoadNetVersion(std::span<const uint8_t> data);
  static void LoadBuildInAssetsVersion();
  static bool ExsistBuildInValue(const std::string& uid);
  static void LoadRecordVersion() {}
  static void SaveNetVersion() {}
  static void SaveRecord() {}
  static void ReplaceAssetsRecord() {}

  // Lookups: a missing answer is the empty string.
  static std::string GetAssetsPath(const std::string& bundleName);
  static std::string GetNewAssetsPath(const std::string& sec, const std::string& key);
  static std::string GetNewAssetsPath(const std::string& sec, const std::string& key, const std::string& suffix);
  static std::string GetNetFilePath(const morvane::Framework::StringSpan& sec, const morvane::Framework::StringSpan& key,
                                    std::optional<std::string>& realName);
  static std::string GetBuildInPath(const morvane::Framework::StringSpan& sec, const morvane::Framework::StringSpan& key);
  static std::string GetBuildInPath(const morvane::Framework::StringSpan& sec, const morvane::Framework::StringSpan& key,
                                    std::string& realName);
  static std::string GetRealName(const std::string& key);
  static int32_t GetAssetsSize(const std::string& bundleName);
  static std::optional<std::string> GetNetValue(const std::string& block, const std::string& key);
  static std::optional<std::string> GetNetValue(const morvane::Framework::StringSpan& block,
                                                const morvane::Framework::StringSpan& key);
  static bool ExsitsAsset(const std::string& key);
  static std::optional<std::string> QueryKeyValueWithGUID(const std::string& guid, std::string& section);
  // True when the key's file is present and so is every bundle it depends on (the bundle
  // manager hosts it: it needs the loaded dependency manifest).
  static bool AssetComplete(const std::string& key);

  // The entry path of a list value: section "/" the value up to its first ',' (the whole value
  // when it has none or begins with one).
  static std::string EntryPathOf(std::string_view section, std::string_view value);

  // Bundle-use record.
  static inline int32_t lastCount = 0;
  static inline int32_t rTime = -1;
  static inline int32_t gTime = 0;
  static inline std::optional<std::vector<std::string>> abUseRecords;

  static void AddRecord(const std::string& bundleName);
  static std::string GetRecord();
  static std::string GetRecord(int32_t& index);
  static void SaveLoadRecord();
  static void SaveRecordTime();
  static void WriteRecord();
  // Uploads the time-stamped record on a thread-pool task.
  static void UploadRecord(const std::string& url, const std::string& saveFolder, bool overwrite);
  static void UploadRecord();
  // The record server of UploadRecord(): the server section's "RecordUrl", else the content
  // server's base address followed by "abrecord".
  static std::string RecordServerUrl();

  // Version comparisons.
  static int32_t CompareNumber(std::optional<std::string_view> first, std::optional<std::string_view> second);
  static bool CompareVersion2(std::optional<std::string_view> netStr, std::optional<std::string_view> curStr,
                              std::optional<std::string_view> oriStr);
  static bool CompareVersion(std::optional<std::string_view> netStr, std::optional<std::string_view> curStr,
                             std::optional<std::string_view> oriStr);

  // The section names of the loaded list in file order.
  static const std::vector<std::string>& SectionOrder();

  // Tests: forget the lists and the record.
  static void Reset();

 private:
  static bool CompareString(std::optional<std::string_view> first, std::optional<std::string_view> second);
};
