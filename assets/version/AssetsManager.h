#pragma once
// The results of the integrity check per download part, for the scripts and the download step.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One file the integrity check found missing.
struct AssetsInfo {
  std::string block;   // section + "/"
  std::string key;
  std::string value;   // the entry's whole value text
  std::string name;    // realName
  std::string suffix;  // ".mp4" for "video", else the bundle suffix
  std::optional<std::string> cname;  // the section's combined pack, for entries with an offset
  int32_t len = 0;
  int32_t offset = -1;
};

class AssetsManager {
 public:
  static inline std::vector<std::vector<AssetsInfo>> assets;  // per part; the last: in no part
  static inline std::vector<int64_t> lens;
  static inline std::vector<int64_t> remains;
  static inline int64_t remainDownload = 0;
  static inline int64_t AllAssetsLen = 0;
  static inline int64_t TotalPackLength = 0;
  static inline int64_t BuildInLength = 0;
  static inline int64_t OtherPackLength = 0;

  static int64_t GetRemainAssets() { return remainDownload; }
  static int64_t GetFristPartsAssets() { return lens.empty() ? 0 : lens[0]; }
  static int64_t GetRemainPartsAssets();
  static int64_t GetAllPartsAssets() { return TotalPackLength; }
  // Queues the remaining download parts on the download step: true when queued or when there is
  // nothing to fetch (no check results), false when free space is short.
  static bool DownloadRemainAssets();

  static void Reset();
};
