#pragma once
// Zip archives on libzip, read from memory and written whole. Reading is bounds-checked by the
// library: a damaged archive, or an entry whose stored sizes or checksum do not match what it
// holds, raises ZipError instead of handing out a wrong body.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::zip {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Entry {
  std::string name;
  std::vector<uint8_t> data;
};

// The entry names of an archive, in archive order.
std::vector<std::string> EntryNames(std::span<const uint8_t> archive);
// Entries of an archive: its number of entries.
int64_t EntryCount(std::span<const uint8_t> archive);
// The whole content of entry `index` (archive order). An entry that says or turns out to be
// longer than maxSize raises, before more than maxSize bytes are held.
std::vector<uint8_t> ReadEntry(std::span<const uint8_t> archive, int64_t index, uint64_t maxSize = UINT64_MAX);

// An archive holding the entries in order (deflated), as bytes.
std::vector<uint8_t> Write(const std::vector<Entry>& entries);

}  // namespace engine::zip
