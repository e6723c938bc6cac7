/*
 * Flattens instance and LOD records into byte vectors, with no count or padding, so the number of
 * records follows from the length. Numbers are split into bytes by shifting, which keeps the
 * output little-endian on any host.
 */
#include "tools/content/Tree3DTablesWriter.h"

#include <cstring>

namespace morvane::tools {

namespace {
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits = 0;
  // Copies the float's bit pattern without breaking aliasing rules.
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> BuildTree3DInstances(std::span<const PrefabInstance> instances) {
  std::vector<uint8_t> out;
  // Only a capacity hint; the record length comes from the writes below, ten floats and two 16-bit
  // numbers, 44 bytes.
  out.reserve(instances.size() * sizeof(PrefabInstance));
  for (const PrefabInstance& p : instances) {
    const TransData& t = p.trans;
    for (float f : {t.pos.x, t.pos.y, t.pos.z, t.rotate.x, t.rotate.y, t.rotate.z, t.rotate.w, t.scale.x, t.scale.y,
                    t.scale.z})
      PutFloat(out, f);
    PutU16(out, p.parentID);
    PutU16(out, p.prefabID);
  }
  return out;
}

std::vector<uint8_t> BuildTree3DLods(std::span<const Tree3DLodRecord> lods) {
  std::vector<uint8_t> out;
  out.reserve(lods.size() * 4);
  for (const Tree3DLodRecord& l : lods) {
    out.push_back(l.count);
    out.insert(out.end(), l.distance.begin(), l.distance.end());
  }
  return out;
}

}  // namespace morvane::tools
