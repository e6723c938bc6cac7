/*
 * Encodes the material table in one pass, string tables first and records after, because the
 * records refer to names by one-byte index. Count precedes each list and throws when the length
 * does not fit its byte, so no list is cut short.
 */
#include "tools/content/MaterialTableWriter.h"

#include <stdexcept>

#include "tools/content/SceneMeshBlobWriter.h"

namespace morvane::tools {

namespace {

void Count(BinaryWriter& w, std::size_t n) {
  if (n > 255) throw std::invalid_argument("material table: more than 255 entries in a list");
  w.Byte(static_cast<uint8_t>(n));
}

void Strings(BinaryWriter& w, const std::vector<std::string>& table) {
  Count(w, table.size());
  for (const auto& s : table) w.ShortString(s);
}

void Bytes(BinaryWriter& w, const std::vector<uint8_t>& list) {
  Count(w, list.size());
  for (uint8_t b : list) w.Byte(b);
}

}  // namespace

std::vector<uint8_t> MaterialTable::Build() const {
  if (materials.size() > 32767) throw std::invalid_argument("material table: more than 32,767 materials");
  BinaryWriter w;
  for (const auto* table : {&shaders, &kws, &floats, &vectors, &textures}) Strings(w, *table);
  // The check above makes the cast lossless. An override changes only this number; the records
  // that follow are still written in full.
  w.Int16(countOverride ? *countOverride : static_cast<int16_t>(materials.size()));
  for (const MaterialRecord& m : materials) {
    Bytes(w, m.key);
    Bytes(w, m.key4);
    Bytes(w, m.tks);
    Bytes(w, m.kws);
    // Each list carries its own count, so the values need not match key in length.
    Count(w, m.values.size());
    for (float v : m.values) w.Float(v);
    Count(w, m.vectors.size());
    for (const auto& v : m.vectors)
      for (float c : v) w.Float(c);
    Count(w, m.texs.size());
    for (const auto& g : m.texs) WriteGuid(w, g);
    Count(w, m.sts.size());
    for (const auto& st : m.sts) w.Byte(st.tid).Float(st.tilingX).Float(st.tilingY).Float(st.offsetX).Float(st.offsetY);
    w.Byte(m.shaderName).Byte(m.cull).UInt16(m.renderQueue);
  }
  return w.Take();
}

}  // namespace morvane::tools
