#pragma once
// Zip archives held in memory, on libzip. Archives come from servers, so the reader treats them
// as hostile: a damaged archive, a damaged entry (bad checksum, short data) or an entry larger
// than the caller allows raises ZipError instead of yielding part of an entry.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::io {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ZipReader {
 public:
  // Opens the archive; the bytes are copied, so the reader does not depend on them.
  explicit ZipReader(std::string_view bytes);
  ~ZipReader();
  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  int64_t Count() const;
  std::string Name(int64_t index) const;
  // The whole decompressed content of an entry. An entry whose size is above maxSize is refused.
  std::string Read(int64_t index, uint64_t maxSize = kDefaultMaxEntry) const;

  static constexpr uint64_t kDefaultMaxEntry = 256ull << 20;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A deflated archive of the entries (name, content), in order. Raises ZipError when libzip fails.
std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace engine::io
