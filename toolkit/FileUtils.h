#pragma once
// File access for scripts. Scripts (downloaded ones included) pass whole paths, so every path is
// held inside the app's own folders: reads only below persistent storage or the app package
// folder, writes only below persistent storage; a relative path counts from persistent storage.
// A refused path raises std::runtime_error naming the path and the reason (FileExists answers
// false instead). Writes replace their target in one rename: it is the old file or the whole new
// one, never a part.
#include <string>
#include <string_view>
#include <vector>

namespace Game {

class FileUtils {
 public:
  // 32 lower-case hexadecimal digits; failures raise "md5file() fail, error:" + the reason.
  static std::string md5file(const std::string& file);
  static void WriteFileBytes(const std::string& path, std::string_view bytes);
  static void CopyFile(const std::string& source, const std::string& target);
  // Lines split at CR LF, LF or CR; a final line break gives no empty last line.
  static std::vector<std::string> ReadAllLines(const std::string& path);
  // UTF-8 text: a UTF-8, UTF-16 or UTF-32 byte-order mark (either byte order) decides the
  // decoding; without one the bytes are read as UTF-8. Invalid sequences become U+FFFD.
  static std::string ReadAllText(const std::string& path);
  static std::string ReadAll(const std::string& path);
  static bool FileExists(const std::string& path);

  // The decoding of ReadAllText, for bytes already in memory.
  static std::string DecodeText(std::string_view bytes);
  static std::vector<std::string> SplitLines(std::string_view text);
};

}  // namespace Game
