#pragma once
// A watch on a Lua source folder and its subfolders: every write to a ".lua" file there goes to
// the change handler, on the watcher's thread. Nothing is watched for a folder that does not
// exist. The watch stops (and its thread is joined) when the watcher goes.
#include <functional>
#include <string>

#include "engine/io/FileWatcher.h"

namespace NetLog {

class DirectoryWatcher {
 public:
  using Handler = std::function<void(const std::string& fullPath)>;
  DirectoryWatcher(const std::string& dirPath, Handler handler);
  void CreateWatch(const std::string& dirPath, Handler handler);
  bool Watching() const { return watcher_.Running(); }

 private:
  engine::FileWatcher watcher_;
};

}  // namespace NetLog
