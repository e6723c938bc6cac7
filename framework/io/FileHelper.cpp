/*
 * Prepares the folder for a file path and extracts file names, on a copy with backslashes turned
 * to slashes.
 */
#include "framework/io/FileHelper.h"

#include <algorithm>
#include <filesystem>

void FileHelper::CreateFolder(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  auto last = p.rfind('/');
  if (last == std::string::npos || last == 0) return;
  std::filesystem::path folder(p.substr(0, last));
  std::error_code ec;
  // The test keeps its error in ec, but create_directories raises when the folder cannot be made.
  if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directories(folder);
}

std::string FileHelper::GetFileName2(const std::string& str) {
  std::string p = str;
  std::replace(p.begin(), p.end(), '\\', '/');
  auto last = p.rfind('/');
  return last == std::string::npos ? p : p.substr(last + 1);
}
