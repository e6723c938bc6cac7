/*
 * Parses a binary bundle manifest into a map from bundle name to a position in a shared word
 * table, then answers dependency queries by walking that table. Loading validates each index and
 * list length up front, and the query indexes the tables unchecked on the strength of that. The
 * three tables refer to each other by index, so they must be replaced together.
 */
#include "framework/data/ManifestReader.h"

#include <unordered_set>

#include "framework/data/ByteFixStream.h"
#include "framework/data/DataError.h"
#include "framework/data/FileBytes.h"

namespace morvane::Framework {

using Data::Extension::ByteFixStream;

void ManifestReader::LoadFromFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return;
  LoadFromData(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

void ManifestReader::LoadFromData(std::span<const uint8_t> dat) {
  ByteFixStream s{dat, 0};
  const uint16_t count = s.ReadUInt16();
  const int32_t infoCount = s.ReadInt32();
  const uint16_t keyCount = s.ReadUInt16();
  const auto entries = s.ReadArray<uint32_t>(count);
  auto info = s.ReadArray<uint16_t>(infoCount);
  std::vector<std::string> keys;
  keys.reserve(keyCount);
  // A null name is stored as an empty string to keep later indices aligned; it is rejected only if
  // an entry or a list refers to it.
  for (auto& name : s.ReadShortStringArray(keyCount)) keys.push_back(name ? std::move(*name) : std::string());

  // Every list an entry points at must lie inside the table and name real, non-empty names, so a
  // query never reads past the table nor hands out a nameless bundle.
  auto checkName = [&](uint32_t index, const char* what) {
    if (index >= keys.size()) {
      ThrowData(DataError::Kind::IndexOutOfRange, std::string(what) + " name index " + std::to_string(index) +
                                                      " past a name table of " + std::to_string(keys.size()));
    }
    if (keys[index].empty()) ThrowData(DataError::Kind::Argument, std::string(what) + " name " + std::to_string(index) + " is empty");
  };
  ValuePairs pairs;
  pairs.reserve(count);
  for (uint32_t e : entries) {
    // For example, entry 0x00050002 is name 2 with its dependency list at word 5. Sixteen bits
    // limit list positions to 65535.
    const uint32_t nameIndex = e & 0xFFFFu;
    const uint32_t position = e >> 16;
    checkName(nameIndex, "bundle");
    if (position >= info.size()) {
      ThrowData(DataError::Kind::IndexOutOfRange, "dependency list at " + std::to_string(position) +
                                                      " past a table of " + std::to_string(info.size()) + " words");
    }
    const uint32_t n = info[position];
    // The last name sits at position + n, which must be below the size: with 3 words and position
    // 0, n = 2 fits and n = 3 throws. Both operands come from 16-bit values, so the sum cannot
    // wrap.
    if (position + n >= info.size()) {
      ThrowData(DataError::Kind::IndexOutOfRange, "dependency list of " + std::to_string(n) + " names at " +
                                                      std::to_string(position) + " runs past a table of " +
                                                      std::to_string(info.size()) + " words");
    }
    for (uint32_t j = 1; j <= n; ++j) checkName(info[position + j], "dependency");
    // The map is keyed by text, so two different name indices that spell the same name also count
    // as a duplicate.
    if (!pairs.emplace(keys[nameIndex], position).second) {
      ThrowData(DataError::Kind::Argument, "bundle \"" + keys[nameIndex] + "\" has two entries");
    }
  }

  // Nothing above touches the members, so an exception during parsing or checking leaves the
  // earlier manifest in place.
  valuePairs_ = std::move(pairs);
  info_ = std::move(info);
  keys_ = std::move(keys);
  loaded_ = true;
}

void ManifestReader::GetDependence(std::vector<std::string>& list, std::string_view key) const {
  if (!loaded_) ThrowData(DataError::Kind::NullReference, "dependency manifest queried before it was loaded");
  const auto root = valuePairs_.find(key);
  if (root == valuePairs_.end() || info_[root->second] == 0) return;

  // The recursive walk made iterative: each frame is one list being expanded and the index of
  // its next name, so a long chain costs heap, not stack, and the order is unchanged.
  struct Frame {
    uint32_t position;
    uint32_t next;
  };
  // Seeded with the caller's names but not with key itself. If A needs B and B needs A, a query
  // for A into an empty list gives B, A; the set then stops the cycle.
  std::unordered_set<std::string> seen(list.begin(), list.end());
  std::vector<Frame> stack{Frame{root->second, 1}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    // Word 0 of a list is its length and names start at 1, so next passing the length means the
    // list is used up.
    if (top.next > info_[top.position]) {
      stack.pop_back();
      continue;
    }
    const std::string& name = keys_[info_[top.position + top.next]];
    // Advance before the push below, which may reallocate the stack and leave top dangling.
    ++top.next;
    if (!seen.insert(name).second) continue;
    list.push_back(name);
    const auto child = valuePairs_.find(name);
    // A name with no entry, or with an empty list, is a leaf: it is listed but needs no frame.
    if (child != valuePairs_.end() && info_[child->second] != 0) stack.push_back(Frame{child->second, 1});
  }
}

}  // namespace morvane::Framework
