#pragma once
// The client settings the asset code reads, in one place: folders, the bundle suffix and server
// address, the channel flag, the no-check option and the integer settings of the play-time
// record.
#include <cstdint>
#include <string>

struct AssetSettings {
  static inline std::string platform = "android";
  static inline std::string persistentDataPath;
  static inline std::string streamPath;
  static inline std::string AssetsPath;   // persistentDataPath + "/" + platform
  static inline std::string RecordPath;   // persistentDataPath + "/assets"
  static inline std::string ABSuffix = ".ab";
  static inline std::string bundleUrl;
  static inline std::string baseurl;
  static inline bool IsChannel = false;
  static inline bool noCheckAB = false;

  static int32_t GetInt(const std::string& block, const std::string& name);
  static void SetInt(const std::string& block, const std::string& name, int32_t value);
  static std::string GetUrl(const std::string& name);

  // Tests: the defaults, with every folder under `root` when given.
  static void Reset(const std::string& root = {});
};
