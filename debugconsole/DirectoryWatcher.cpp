/*
 * Logs its creation and hands an existing folder to the file watcher with a ".lua" filter.
 */
#include "debugconsole/DirectoryWatcher.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace NetLog {

DirectoryWatcher::DirectoryWatcher(const std::string& dirPath, Handler handler) {
  engine::Log::Info("create directory watcher");
  CreateWatch(dirPath, std::move(handler));
}

void DirectoryWatcher::CreateWatch(const std::string& dirPath, Handler handler) {
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as no folder instead of throwing.
  if (!std::filesystem::is_directory(dirPath, ec)) return;
  watcher_.Start(dirPath, ".lua", std::move(handler));
}

}  // namespace NetLog
