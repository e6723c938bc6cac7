#pragma once
// The settings store of the whole client: the user's settings file in persistent storage, read
// first, and the built-in defaults "BaseSetting.ini", read second; the selected server section and
// the URLs derived from it; the storage paths; the version record; the channel flag.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/data/MathTypes.h"
#include "framework/ini/INIReader.h"
#include "framework/settings/SettingRecords.h"

class LocalSetting {
 public:
  using INIReader = morvane::Framework::INIReader;

  static inline std::string platform;
  static inline std::string bundleUrl = "http://127.0.0.1/assetsbundle/";
  static inline std::string assetUrl;
  static inline std::string versionUrl;
  static inline std::string libsUrl;
  static inline std::string baseurl;
  // Taken from the engine on first use when empty.
  static inline std::string persistentDataPath;
  static inline std::string streamPath;
  static inline std::shared_ptr<AssetsVersion> version;
  static inline std::string assetsVersion;
  static inline std::string firstPack;
  static inline std::string codeVersion;
  static inline int32_t tempVersion = 0;
  static inline std::string AssetsPath;
  static inline std::string RecordPath;
  static inline std::string ABSuffix = ".ab";
  static inline morvane::Data::Rect SafeArea{};
  static inline std::shared_ptr<INIReader> ini;  // the user settings; null until loaded
  static inline std::shared_ptr<AssetsOption> assetsOption;
  static inline std::string NetScetion = "内网win";
  static inline bool IsDebug = false;
  static inline bool IsEditor = false;  // the engine's editor flag, taken on first use
  static inline bool IsChannel = false;
  static inline std::function<void()> SaveCall;
  static inline bool Changed = false;

  static void InitialEnv();
  // Paths, both settings files (once), the server section and its URLs.
  static void Initial();
  // The user settings; loads everything first when they are not loaded.
  static INIReader& Setting();

  static std::optional<std::string> GetString(std::string_view block, std::string_view name);
  static int32_t GetInt(std::string_view block, std::string_view name);
  static std::optional<std::string> GetUrl(std::string_view name);
  // Stores the value in the user settings and rewrites the whole file at once (temporary file,
  // then rename). A section, key or value that would break the file's lines or sections is
  // refused with an error line, and false is returned. Write failures raise.
  static bool SetString(std::string_view block, std::string_view name, std::string_view value);
  static bool SetInt(std::string_view block, std::string_view name, int value);
  static void RemoveBlock(std::string_view block);
  static void Save();
  static void SetNetScetion(std::string name);
  static void InitialUrl();
  // Called (main thread) each time the section's URLs are set, i.e. after every section change.
  static int AddSectionListener(std::function<void()> listener);
  static void RemoveSectionListener(int id);
  static void SetAssetsVersion(std::shared_ptr<AssetsVersion> ver);
  static std::vector<std::string> GetAllSections();
  static int32_t GetDefaultSectionIndex();
  static void SetOption(const AssetsOption& op);
  static void SetServer(const ServerSetting& setting);
  static void Clear();

  // persistentDataPath + "/" + platform + "setting.ini".
  static std::string UserSettingsPath();
  // The built-in defaults (an empty table when the file was missing), null before loading.
  static const INIReader* Defaults() { return defini.get(); }
  // Why SetString would refuse these, or null when it would store them.
  static const char* Refusal(std::string_view block, std::string_view name, std::string_view value);

  // Tests: every field back to its first value.
  static void Reset();

 private:
  static void TypeInit();
  static INIReader& DefaultsForWrite();
  static void WriteUserFile();

  static inline std::shared_ptr<INIReader> defini;
  static inline std::vector<std::pair<int, std::function<void()>>> sectionListeners;
  static inline int nextSectionListener = 0;
  static inline bool typeInitDone = false;
};
