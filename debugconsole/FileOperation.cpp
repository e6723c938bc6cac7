/*
 * Reads a whole file as raw bytes; a missing file is passed over silently, while one that exists
 * but cannot be read is logged.
 */
#include "debugconsole/FileOperation.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Log.h"

namespace NetLog {

std::optional<std::vector<uint8_t>> FileOperation::SafeReadAllBytes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::string error;
  // Ruled out first, because some platforms open a directory as a stream and fail only on reading.
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a directory";
  } else {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // An empty file is a success with an empty vector.
      if (!in.bad()) return bytes;
      error = "read error";
    } else {
      error = "cannot open the file";
    }
  }
  engine::Log::Error("SafeReadAllBytes failed! path = " + path + " with err = " + error);
  return std::nullopt;
}

}  // namespace NetLog
