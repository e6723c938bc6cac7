/*
 * Builds byte blobs: a chainable little-endian writer and two container writers on top of it. Both
 * containers collect their input through Add and lay it out in Build, which leaves their state
 * unchanged and so can be repeated. Several range checks throw rather than let a value be cut to
 * fit its field.
 */
#include "tools/content/BinaryWriter.h"

#include <bit>
#include <map>
#include <stdexcept>

namespace morvane::tools {

BinaryWriter& BinaryWriter::Byte(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}

// Appends the n low bytes, lowest first: 0x1234 with n = 2 gives 34 12. n must not exceed 4, the
// width of v.
BinaryWriter& BinaryWriter::Le(uint32_t v, int n) {
  for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return *this;
}

BinaryWriter& BinaryWriter::Int24(uint32_t v) {
  if (v > 0xFFFFFF) throw std::invalid_argument("24-bit value out of range: " + std::to_string(v));
  return Le(v, 3);
}

BinaryWriter& BinaryWriter::Float(float v) { return Le(std::bit_cast<uint32_t>(v), 4); }

BinaryWriter& BinaryWriter::ShortString(std::optional<std::string_view> text) {
  // Missing and empty text both become a single zero byte, so a reader cannot tell them apart.
  if (!text || text->empty()) return Byte(0);
  if (text->size() > 255) throw std::invalid_argument("short string longer than 255 bytes");
  Byte(static_cast<uint8_t>(text->size()));
  return Bytes(*text);
}

BinaryWriter& BinaryWriter::Bytes(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

BinaryWriter& BinaryWriter::Bytes(std::string_view bytes) {
  for (char c : bytes) bytes_.push_back(static_cast<uint8_t>(c));
  return *this;
}

// Overwrites four bytes already written and does not grow the blob, so the place must be reserved
// first.
void BinaryWriter::PatchInt32(std::size_t at, int32_t v) {
  if (at + 4 > bytes_.size()) throw std::out_of_range("patch past the end of the blob");
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
}

int32_t ArrayBufferWriter::Add(std::span<const uint8_t> bytes) {
  // The offset counts from the start of the data, not of the blob, so later heads do not change
  // it; in the built blob the data begins at 4 + 8 * heads. Empty input still gets an id.
  heads_.push_back(Head{static_cast<int32_t>(data_.size()), static_cast<int32_t>(bytes.size())});
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return static_cast<int32_t>(heads_.size() - 1);
}

int32_t ArrayBufferWriter::AddList(std::span<const int16_t> childIds) {
  BinaryWriter w;
  for (int16_t id : childIds) w.Int16(id);
  // The head's length is in bytes, so a list of 3 ids has length 6.
  return Add(w.bytes());
}

void ArrayBufferWriter::SetHead(int32_t id, int32_t offset, int32_t length) {
  // Changes the head alone, not the data. An unknown id throws out_of_range, and so does a
  // negative one, which turns into a huge index.
  heads_.at(static_cast<std::size_t>(id)) = Head{offset, length};
}

std::vector<uint8_t> ArrayBufferWriter::Build() const {
  BinaryWriter w;
  w.Int32(static_cast<int32_t>(heads_.size()));
  for (const Head& h : heads_) w.Int32(h.offset).Int32(h.length);
  w.Bytes(data_);
  return w.Take();
}

void ManifestWriter::Add(std::string bundle, std::vector<std::string> dependencies) {
  bundles_.push_back(Bundle{std::move(bundle), std::move(dependencies)});
}

std::vector<uint8_t> ManifestWriter::Build() const {
  std::vector<std::string> names;
  std::map<std::string, uint32_t> numbers;
  // Names are numbered by first use, and a repeated name keeps its number.
  auto number = [&](const std::string& name) {
    auto [it, added] = numbers.emplace(name, static_cast<uint32_t>(names.size()));
    if (added) names.push_back(name);
    if (names.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 names");
    return it->second;
  };
  // Position 0 holds a count of 0, to which bundles without dependencies point.
  std::vector<uint16_t> info{0};  // the shared empty list
  std::vector<uint32_t> entries;
  for (const Bundle& b : bundles_) {
    const uint32_t nameIndex = number(b.name);
    uint32_t position = 0;
    if (!b.deps.empty()) {
      // If the first bundle A needs B and C, info becomes 0, 2, 1, 2 and the entry 0x00010000:
      // list position 1 in the high half, name 0 in the low.
      position = static_cast<uint32_t>(info.size());
      if (position > 0xFFFF) throw std::invalid_argument("dependency list position past 65,535");
      info.push_back(static_cast<uint16_t>(b.deps.size()));
      for (const std::string& d : b.deps) info.push_back(static_cast<uint16_t>(number(d)));
    }
    entries.push_back(nameIndex | (position << 16));
  }
  if (entries.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 bundles");
  BinaryWriter w;
  w.UInt16(static_cast<uint16_t>(entries.size()));
  w.Int32(static_cast<int32_t>(info.size()));
  w.UInt16(static_cast<uint16_t>(names.size()));
  for (uint32_t e : entries) w.UInt32(e);
  for (uint16_t i : info) w.UInt16(i);
  for (const std::string& n : names) w.ShortString(n);
  return w.Take();
}

}  // namespace morvane::tools
