#pragma once
// Watches a folder and its subfolders (also those made later) for files, with a given name
// ending, that are written, closed after writing or moved in; the handler gets each file's full
// path on the watcher's own thread. Stop (or the destructor) wakes and joins that thread.
// Built on inotify with one watch per folder; an event queue overflow is logged as a warning.
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine {

class FileWatcher {
 public:
  using Handler = std::function<void(const std::string& path)>;
  static constexpr std::size_t BufferSize = 10240;

  FileWatcher() = default;
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // False (nothing watched) for a folder that does not exist or when the watch cannot be made;
  // a running watch is stopped first.
  bool Start(const std::string& folder, std::string suffix, Handler handler);
  void Stop();
  bool Running() const { return thread_.joinable(); }

 private:
  void Loop();
  void AddTree(const std::string& folder);
  void Close();

  int fd_ = -1;
  int wake_ = -1;
  std::string suffix_;
  Handler handler_;
  // Watch descriptor to folder; written before the thread starts, then only by the thread.
  std::unordered_map<int, std::string> dirs_;
  std::thread thread_;
};

}  // namespace engine
