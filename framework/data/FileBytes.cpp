/*
 * Reads whole files into memory and replaces whole files through a temporary sibling. A write goes
 * through create, write loop, fsync, close, optional hook and rename, in that order, and a failure
 * after the create removes the temporary file before the exception leaves. System-call errors
 * become exceptions in one helper, which takes the error number as an argument.
 */
#include "framework/data/FileBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace morvane::Framework {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int err) {
  throw std::runtime_error(what + " \"" + path.string() + "\": " + std::strerror(err));
}

// A function-local static is built on first use, so the hook can be set even during another file's
// static initialisation.
std::function<void(const std::filesystem::path&)>& AtomicWriteHook() {
  static std::function<void(const std::filesystem::path&)> hook;
  return hook;
}

}  // namespace

void SetAtomicWriteHook(std::function<void(const std::filesystem::path&)> hook) {
  AtomicWriteHook() = std::move(hook);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open", path, errno);
  std::string bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  // An empty file skips the read and yields an empty string, which callers can tell apart from
  // nullopt for no regular file.
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(bytes.data(), size);
    if (in.gcount() != size) Fail("cannot read", path, errno);
  }
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned> serial{0};
  std::filesystem::path tmp = path;
  // The process id separates processes and the serial separates calls within one, e.g.
  // "a.bin.tmp812-0" then "a.bin.tmp812-1". Staying in the target's directory lets rename replace
  // it without crossing file systems.
  tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create", tmp, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close and unlink, which may overwrite errno. A write that returns 0 sets no
      // errno, so it is reported as EIO instead of looping forever.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(tmp.c_str());
      Fail("cannot write", tmp, err);
    }
    done += static_cast<std::size_t>(n);
  }
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  // Closed even after a failed fsync so the descriptor is released; the fsync error takes
  // precedence in the report.
  const int closed = ::close(fd) == 0 ? 0 : errno;
  if (synced != 0 || closed != 0) {
    ::unlink(tmp.c_str());
    Fail("cannot flush", tmp, synced != 0 ? synced : closed);
  }
  if (AtomicWriteHook()) {
    try {
      AtomicWriteHook()(tmp);
    } catch (...) {
      ::unlink(tmp.c_str());
      throw;
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    Fail("cannot replace", path, err);
  }
}

}  // namespace morvane::Framework
