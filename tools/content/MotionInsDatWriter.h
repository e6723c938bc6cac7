#pragma once
// Writer of a motion world's instance table: a header of node, instance and light counts, then
// the node records (first instance, instance count), the instance records (kind, template id,
// light index, local position, scale and rotation, centre) and the light records (light-map
// index, use flag and probe usage packed in one byte, then the scale and offset), little-endian.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace morvane::tools {

struct MotionNodeRecord {
  uint16_t first = 0;
  uint8_t count = 0;
};

struct MotionInstanceRecord {
  uint8_t type = 0;  // 0 static object, otherwise effect
  uint16_t fid = 0;
  uint16_t light = 0;
  std::array<float, 3> localPos{0, 0, 0};
  std::array<float, 3> localSca{1, 1, 1};
  std::array<float, 4> localRat{0, 0, 0, 1};  // x, y, z, w
  std::array<float, 3> center{0, 0, 0};
};

struct MotionLightRecord {
  uint8_t map = 0;         // 0 to 15
  bool useMap = false;
  uint8_t lightProbe = 0;  // 0 to 7
  std::array<float, 4> so{1, 1, 0, 0};
};

struct MotionInsDat {
  std::vector<MotionNodeRecord> nodes;
  std::vector<MotionInstanceRecord> instances;
  std::vector<MotionLightRecord> lights;
  // When set, written in place of the instance count (for malformed fixtures).
  std::optional<uint16_t> instanceCountOverride;

  // Raises std::invalid_argument for more than 65,535 records of a kind, a map over 15 or a
  // probe usage over 7.
  std::vector<uint8_t> Build() const;
};

}  // namespace morvane::tools
