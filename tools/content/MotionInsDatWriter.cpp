/*
 * Serialises a motion world's instance table into one packed buffer. Build writes three counts
 * first and then the node, instance and light records in that order, so each section's position
 * follows from the counts.
 */
#include "tools/content/MotionInsDatWriter.h"

#include <stdexcept>

#include "tools/content/BinaryWriter.h"

namespace morvane::tools {

namespace {

uint16_t Count(std::size_t n, const char* what) {
  if (n > 0xFFFF) throw std::invalid_argument(std::string("too many ") + what + " for an instance table");
  return static_cast<uint16_t>(n);
}

}  // namespace

std::vector<uint8_t> MotionInsDat::Build() const {
  BinaryWriter w;
  w.UInt16(Count(nodes.size(), "nodes"));
  // value_or evaluates its argument even when the override is set, so the limit on real instances
  // still applies.
  w.UInt16(instanceCountOverride.value_or(Count(instances.size(), "instances")));
  w.UInt16(Count(lights.size(), "lights"));
  for (const auto& n : nodes) w.UInt16(n.first).Byte(n.count);
  for (const auto& r : instances) {
    w.Byte(r.type).UInt16(r.fid).UInt16(r.light);
    for (float v : r.localPos) w.Float(v);
    for (float v : r.localSca) w.Float(v);
    for (float v : r.localRat) w.Float(v);
    for (float v : r.center) w.Float(v);
  }
  for (const auto& l : lights) {
    if (l.map > 15) throw std::invalid_argument("light-map index over 15");
    if (l.lightProbe > 7) throw std::invalid_argument("light-probe usage over 7");
    // Bits 0-3 hold the map, bit 4 the use flag, bits 5-7 the probe usage: map 5, used, probe 2
    // gives 0x55.
    w.Byte(static_cast<uint8_t>(l.map | (l.useMap ? 0x10 : 0) | (l.lightProbe << 5)));
    for (float v : l.so) w.Float(v);
  }
  return w.Take();
}

}  // namespace morvane::tools
