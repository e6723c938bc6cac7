#pragma once
// A small file reader: the whole content of a file, or nothing (with an error line for a file
// that exists but cannot be read).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NetLog {

class FileOperation {
 public:
  static std::optional<std::vector<uint8_t>> SafeReadAllBytes(const std::string& path);
};

}  // namespace NetLog
