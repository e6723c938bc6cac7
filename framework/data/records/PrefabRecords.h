#pragma once
// Raw records of the scene instance tables: a placed object's local pose and its links, stored as
// memory images with natural alignment and a stride equal to the size.
#include <cstddef>
#include <cstdint>

#include "framework/data/MathTypes.h"

struct TransData {
  morvane::Data::Vector3 pos;
  morvane::Data::Quaternion rotate;  // x, y, z, w
  morvane::Data::Vector3 scale;
};

struct PrefabInstance {
  TransData trans;
  uint16_t parentID = 0;
  uint16_t prefabID = 0;
};

struct PrefabInstanceRC {
  uint16_t renderStart = 0;
  uint16_t renderCount = 0;
};

static_assert(sizeof(TransData) == 40 && offsetof(TransData, rotate) == 12 && offsetof(TransData, scale) == 28);
static_assert(sizeof(PrefabInstance) == 44 && offsetof(PrefabInstance, parentID) == 40 &&
              offsetof(PrefabInstance, prefabID) == 42);
static_assert(sizeof(PrefabInstanceRC) == 4 && offsetof(PrefabInstanceRC, renderCount) == 2);
