/*
 * Reports changed files under a folder to a handler from a background thread. Start makes the
 * inotify and wake-up descriptors, fills the folder map through AddTree and launches Loop last,
 * since the two threads share these fields without a lock. Loop extends the map as folders appear,
 * turns an event's watch descriptor back into a path and calls the handler. Stop signals the
 * wake-up descriptor, joins the thread and only then lets Close release what Loop was using.
 */
#include "engine/io/FileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

// IN_MOVED_TO is in both masks because a file or a folder can be moved in; Loop tells them apart
// by IN_ISDIR.
constexpr uint32_t FileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t FolderEvents = IN_CREATE | IN_MOVED_TO;

}  // namespace

FileWatcher::~FileWatcher() { Stop(); }

bool FileWatcher::Start(const std::string& folder, std::string suffix, Handler handler) {
  Stop();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd_ < 0 || wake_ < 0) {
    Log::Error(std::string("file watcher: cannot watch ") + folder + ": " + std::strerror(errno));
    Close();
    return false;
  }
  suffix_ = std::move(suffix);
  handler_ = std::move(handler);
  AddTree(folder);
  if (dirs_.empty()) {
    Close();
    return false;
  }
  thread_ = std::thread([this] { Loop(); });
  return true;
}

// Must not be called from the handler, which runs on the very thread that is joined here.
void FileWatcher::Stop() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // The thread polls the event fd; a failed write could only mean a full counter, which wakes
    // it as well.
    [[maybe_unused]] auto written = write(wake_, &one, sizeof one);
    thread_.join();
  }
  Close();
}

void FileWatcher::Close() {
  if (fd_ >= 0) close(fd_);
  if (wake_ >= 0) close(wake_);
  fd_ = wake_ = -1;
  dirs_.clear();
  handler_ = nullptr;
}

void FileWatcher::AddTree(const std::string& folder) {
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    const int wd = inotify_add_watch(fd_, dir.c_str(), FileEvents | FolderEvents | IN_ONLYDIR);
    if (wd < 0) {
      Log::Warning(std::string("file watcher: cannot watch ") + dir + ": " + std::strerror(errno));
      continue;
    }
    // inotify returns the same descriptor for a folder it already watches, so a folder renamed
    // within the tree gets its new path here.
    dirs_[wd] = dir;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      // Links to folders are not followed, so a link back to a parent cannot make the walk
      // endless.
      if (it->is_directory(typeEc) && !it->is_symlink(typeEc)) pending.push_back(it->path().string());
    }
  }
}

void FileWatcher::Loop() {
  alignas(inotify_event) char buffer[BufferSize];
  while (true) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Log::Error(std::string("file watcher: poll failed: ") + std::strerror(errno));
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) continue;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
      // The name is padded, so the step comes from len: "a.lua" has len 16, which with the 16-byte
      // header moves at by 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (at > n) break;
      if (ev->mask & IN_Q_OVERFLOW) {
        Log::Warning("file watcher: too many changes at once, some were missed");
        continue;
      }
      if (ev->mask & IN_IGNORED) {
        dirs_.erase(ev->wd);
        continue;
      }
      auto dir = dirs_.find(ev->wd);
      if (dir == dirs_.end() || ev->len == 0) continue;
      const std::string path = dir->second + "/" + ev->name;
      if (ev->mask & IN_ISDIR) {
        if (ev->mask & FolderEvents) AddTree(path);
        continue;
      }
      if (!(ev->mask & FileEvents)) continue;
      const std::string_view name(ev->name);
      // The length test comes first because the subtraction would wrap around for a shorter name.
      // With "main.lua" and ".lua" the part from position 4 is compared; an empty suffix accepts
      // any name.
      if (name.size() < suffix_.size() || name.substr(name.size() - suffix_.size()) != suffix_) continue;
      try {
        handler_(path);
      } catch (const std::exception& e) {
        Log::Exception(e);
      }
    }
  }
}

}  // namespace engine
