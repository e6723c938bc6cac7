#pragma once
// Writers of the packed little-endian formats: single values, short strings, raw record images,
// typed-array tables and the bundle dependency manifest. The content tools and the test fixtures
// build their blobs with them. Values are encoded byte by byte here, independently of the readers.
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morvane::tools {

class BinaryWriter {
 public:
  BinaryWriter& Byte(uint8_t v);
  BinaryWriter& Int16(int16_t v) { return Le(static_cast<uint16_t>(v), 2); }
  BinaryWriter& UInt16(uint16_t v) { return Le(v, 2); }
  // Three bytes of an unsigned 24-bit value; raises std::invalid_argument above 16,777,215.
  BinaryWriter& Int24(uint32_t v);
  BinaryWriter& Int32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
  BinaryWriter& UInt32(uint32_t v) { return Le(v, 4); }
  BinaryWriter& Float(float v);
  // Length byte and UTF-8 bytes; nothing or "" is the single byte 0. Raises std::invalid_argument
  // for more than 255 bytes, writing nothing.
  BinaryWriter& ShortString(std::optional<std::string_view> text);
  BinaryWriter& Bytes(std::span<const uint8_t> bytes);
  BinaryWriter& Bytes(std::string_view bytes);

  // The raw memory image of a record (padding included, as the readers copy it).
  template <class T>
    requires std::is_trivially_copyable_v<T>
  BinaryWriter& Record(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    bytes_.insert(bytes_.end(), p, p + sizeof(T));
    return *this;
  }
  template <class T>
    requires std::is_trivially_copyable_v<T>
  BinaryWriter& Records(std::span<const T> records) {
    const auto* p = reinterpret_cast<const uint8_t*>(records.data());
    bytes_.insert(bytes_.end(), p, p + records.size_bytes());
    return *this;
  }

  // Overwrites 4 bytes at `at` (for counts and offsets known only later).
  void PatchInt32(std::size_t at, int32_t v);

  std::size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  BinaryWriter& Le(uint32_t v, int n);
  std::vector<uint8_t> bytes_;
};

// A typed-array table: int32 count, (offset, length) per entry relative to the data area, then
// the data area with the entries in the order they were added.
class ArrayBufferWriter {
 public:
  // Each returns the new entry's id.
  int32_t Add(std::span<const uint8_t> bytes);
  template <class T>
    requires std::is_trivially_copyable_v<T>
  int32_t AddArray(std::span<const T> records) {
    return Add(std::span(reinterpret_cast<const uint8_t*>(records.data()), records.size_bytes()));
  }
  // A list of lists: the entry holds int16 ids of other entries (-1 for none).
  int32_t AddList(std::span<const int16_t> childIds);
  // Points entry id at another (offset, length) of the data area, for shared or broken entries.
  void SetHead(int32_t id, int32_t offset, int32_t length);

  std::vector<uint8_t> Build() const;

 private:
  struct Head {
    int32_t offset;
    int32_t length;
  };
  std::vector<Head> heads_;
  std::vector<uint8_t> data_;
};

// The bundle dependency manifest. Names are numbered in order of first appearance; bundles
// without dependencies share one word 0 at position 0.
class ManifestWriter {
 public:
  void Add(std::string bundle, std::vector<std::string> dependencies);
  // Raises std::invalid_argument when a list position would pass 65,535 or the name table 65,535
  // names.
  std::vector<uint8_t> Build() const;

 private:
  struct Bundle {
    std::string name;
    std::vector<std::string> deps;
  };
  std::vector<Bundle> bundles_;
};

}  // namespace morvane::tools
