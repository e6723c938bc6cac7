#pragma once
// A fresh temporary folder, removed with everything in it when the object goes away.
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

  // Writes a file (creating its folders) and returns its full path.
  std::filesystem::path Write(std::string_view rel, std::string_view bytes) const;
  std::string Read(std::string_view rel) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace morvane::test
