#pragma once
// The bundle dependency manifest: for a bundle name, every bundle it needs, directly or through
// others, in depth-first pre-order (a bundle before the bundles it needs), each name once.
//
// Layout (little-endian): u16 count, i32 infoCount, u16 keyCount; count u32 entries (low 16 bits
// name index, high 16 bits position in the dependency table); infoCount u16 words (at each list
// position a word n followed by n name indices); keyCount short strings (the names).
//
// A load parses and checks the whole file before it replaces anything: a file that fails leaves
// the previously loaded manifest as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/data/RecordArray.h"

namespace morvane::Framework {

class ManifestReader {
 public:
  // Reads the file when it exists; a missing file leaves the reader as it was. Raises DataError
  // for a malformed file and std::runtime_error when the file cannot be read.
  void LoadFromFile(const std::filesystem::path& path);
  // Raises DataError for data shorter than its counts, an index past the name table, a list that
  // runs past the dependency table, an empty name, or a bundle listed twice.
  void LoadFromData(std::span<const uint8_t> dat);

  bool Loaded() const { return loaded_; }

  // Appends to list every bundle that key needs, depth first, skipping (and not expanding) names
  // the list already holds. A key without an entry adds nothing. Raises DataError (NullReference)
  // before any successful load.
  void GetDependence(std::vector<std::string>& list, std::string_view key) const;

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
  };
  using ValuePairs = std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>>;

  const ValuePairs& valuePairs() const { return valuePairs_; }
  const Data::Extension::RecordArray<uint16_t>& info() const { return info_; }
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  ValuePairs valuePairs_;
  Data::Extension::RecordArray<uint16_t> info_;
  std::vector<std::string> keys_;
  bool loaded_ = false;
};

}  // namespace morvane::Framework
