#pragma once
// Writers of the game-object culler's byte tables: instance records (44 bytes each: position,
// rotation x y z w, scale, then the parent and template numbers as u16) and LOD records (4 bytes:
// level count, then the distances of levels 0, 1 and 2 in whole units), little-endian.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "framework/data/records/PrefabRecords.h"

namespace morvane::tools {

struct Tree3DLodRecord {
  uint8_t count = 3;
  std::array<uint8_t, 3> distance{5, 13, 50};
};

std::vector<uint8_t> BuildTree3DInstances(std::span<const PrefabInstance> instances);
std::vector<uint8_t> BuildTree3DLods(std::span<const Tree3DLodRecord> lods);

}  // namespace morvane::tools
