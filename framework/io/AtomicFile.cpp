/*
 * Puts the data in path + ".tmp", then flushes, closes and renames it, in that order, so the
 * target name gets the new content only once it is complete. Failed system calls become
 * std::system_error with errno, and the temporary file is removed on the way out.
 */
#include "framework/io/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace morvane::AtomicFile {

namespace {

std::function<void(const std::string&)>& Hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

[[noreturn]] void Fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void WriteAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write " + path);
    }
    // write may take only part of the data; the loop sends the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void SetBeforeRenameHook(std::function<void(const std::string&)> hook) {
  Hook() = std::move(hook);
}

void Write(const std::string& path, std::string_view data) {
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + temp);
  try {
    WriteAll(fd, data, temp);
    if (::fsync(fd) != 0) Fail("flush " + temp);
    if (::close(fd) != 0) {
      // Cleared first so that the handler does not close the same number twice.
      fd = -1;
      Fail("close " + temp);
    }
    fd = -1;
    if (Hook()) Hook()(temp);
    std::filesystem::rename(temp, path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    throw;
  }
}

}  // namespace morvane::AtomicFile
