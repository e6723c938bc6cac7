/*
 * Packs particle systems and their shared tables into one blob. Each table method encodes one
 * entry and returns its index, which a PackedCurve or PackedGradient then carries into a module
 * record, so entries are added before the records that name them. Build finally lays out header,
 * directory, records and tables, computing absolute offsets from the stored sizes.
 */
#include "tools/content/ParticleBlobWriter.h"

#include <stdexcept>

namespace morvane::tools {

// Writes 4 bytes, except mode 1 (2 bytes) and mode 3 (8 bytes). Only the low two bits of the mode
// count, and the mode itself is not written.
ModuleRecordWriter& ModuleRecordWriter::Curve(const PackedCurve& c) {
  switch (c.mode & 3) {
    case 0: return F32(c.upper);
    case 1: return U16(c.upperCurve);
    case 2: return U16(c.lowerCurve).U16(c.upperCurve);
    default: return F32(c.lower).F32(c.upper);
  }
}

ModuleRecordWriter& ModuleRecordWriter::ByteModeCurve(const PackedCurve& c) {
  return U8(static_cast<uint8_t>(c.mode & 3)).Curve(c);
}

// The header byte holds the mode in bits 0-1 and the flags in bits 3-5. Mode 1 with fixedFirst and
// values gives 0x01 | 0x08 | 0x20 = 0x29, followed by colorKeys1 alone, because a fixed side omits
// its alpha index.
ModuleRecordWriter& ModuleRecordWriter::Gradient(const PackedGradient& g) {
  uint8_t h = static_cast<uint8_t>(g.mode & 3);
  if (g.fixedFirst) h |= 0x08;
  if (g.fixedSecond) h |= 0x10;
  if (g.values) h |= 0x20;
  U8(h);
  if (!g.values) return *this;
  switch (g.mode & 3) {
    case 0: return Color(g.upper);
    case 2: return Color(g.lower).Color(g.upper);
    case 1:
      U16(g.colorKeys1);
      if (!g.fixedFirst) U16(g.alphaKeys1);
      return *this;
    default:
      U16(g.colorKeys1);
      if (!g.fixedFirst) U16(g.alphaKeys1);
      U16(g.colorKeys2);
      if (!g.fixedSecond) U16(g.alphaKeys2);
      return *this;
  }
}

namespace {
// The limit keeps both the index (at most 65,534) and the final entry count (at most 65,535)
// within 16 bits.
uint16_t Append(std::vector<std::vector<uint8_t>>& table, std::vector<uint8_t> entry) {
  if (table.size() >= 65535) throw std::invalid_argument("particle table full");
  table.push_back(std::move(entry));
  return static_cast<uint16_t>(table.size() - 1);
}
uint8_t Count(std::size_t n) {
  if (n > 255) throw std::invalid_argument("more than 255 elements in one table entry");
  return static_cast<uint8_t>(n);
}
}  // namespace

uint16_t ParticleBlobWriter::AddCurve(const std::vector<PackedKey>& keys) {
  BinaryWriter w;
  w.Byte(Count(keys.size()));
  for (const auto& k : keys)
    w.Float(k.time).Float(k.value).Float(k.inTangent).Float(k.outTangent).Float(k.inWeight).Float(k.outWeight).Byte(
        k.weightedMode);
  return Append(tables_[0], w.Take());
}

uint16_t ParticleBlobWriter::AddColorKeys(const std::vector<PackedColorKey>& keys) {
  BinaryWriter w;
  w.Byte(Count(keys.size()));
  for (const auto& k : keys) w.Byte(k.color.r).Byte(k.color.g).Byte(k.color.b).Byte(k.color.a).Float(k.time);
  return Append(tables_[1], w.Take());
}

uint16_t ParticleBlobWriter::AddAlphaKeys(const std::vector<PackedAlphaKey>& keys) {
  BinaryWriter w;
  w.Byte(Count(keys.size()));
  for (const auto& k : keys) w.Float(k.time).Float(k.alpha);
  return Append(tables_[2], w.Take());
}

uint16_t ParticleBlobWriter::AddBursts(const std::vector<PackedBurst>& bursts) {
  ModuleRecordWriter w;
  w.U8(Count(bursts.size()));
  for (const auto& b : bursts) {
    w.F32(b.time).U8(b.countMode);
    PackedCurve c = b.count;
    // countMode decides the layout and the mode inside b.count is ignored; a countMode above 2 is
    // laid out as two constants.
    c.mode = b.countMode == 2 ? 2 : b.countMode == 1 ? 1 : b.countMode == 0 ? 0 : 3;
    w.Curve(c).U16(b.cycleCount).F32(b.repeatInterval).F32(b.probability);
  }
  return Append(tables_[3], w.bytes());
}

uint16_t ParticleBlobWriter::AddStreams(const std::vector<uint8_t>& codes) {
  BinaryWriter w;
  w.Byte(Count(codes.size()));
  w.Bytes(std::span<const uint8_t>(codes));
  return Append(tables_[4], w.Take());
}

int ParticleBlobWriter::AddSystem(uint32_t mask, const std::vector<uint8_t>& records) {
  systems_.push_back({mask, records});
  return static_cast<int>(systems_.size() - 1);
}

std::vector<uint8_t> ParticleBlobWriter::Build() const {
  constexpr uint32_t header = 36;
  BinaryWriter w;
  // Nine zero words reserve the 36 header bytes; offsets are patched in once known, and unpatched
  // slots stay 0.
  for (int i = 0; i < 9; ++i) w.Int32(0);
  w.PatchInt32(0, static_cast<int32_t>(header));
  // Records start after the 6-byte directory entries. With two systems the first begins at 36 + 12
  // = 48, and if it is 10 bytes long the second begins at 58.
  uint32_t at = header + 6 * static_cast<uint32_t>(systems_.size());
  for (const auto& s : systems_) {
    w.Int24(at).Int24(s.mask);
    at += static_cast<uint32_t>(s.records.size());
  }
  for (const auto& s : systems_) w.Bytes(std::span<const uint8_t>(s.records));
  // Header slots of the five tables, in table order.
  static constexpr std::size_t slot[5] = {4, 8, 12, 16, 28};
  for (int t = 0; t < 5; ++t) {
    const auto& entries = tables_[t];
    if (entries.empty()) continue;
    const uint32_t tableAt = static_cast<uint32_t>(w.size());
    w.PatchInt32(slot[t], static_cast<int32_t>(tableAt));
    w.UInt16(static_cast<uint16_t>(entries.size()));
    // Entry offsets count from the start of the blob, not of the table: a table at 100 with three
    // entries has its first entry at 100 + 2 + 9 = 111.
    uint32_t entryAt = tableAt + 2 + 3 * static_cast<uint32_t>(entries.size());
    for (const auto& e : entries) {
      w.Int24(entryAt);
      entryAt += static_cast<uint32_t>(e.size());
    }
    for (const auto& e : entries) w.Bytes(std::span<const uint8_t>(e));
  }
  return w.Take();
}

}  // namespace morvane::tools
