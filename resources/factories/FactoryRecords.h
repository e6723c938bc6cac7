#pragma once
// The raw records of the static object and effect blobs, copied as their byte images.
#include <cstddef>
#include <cstdint>

namespace ZFramework::Data {

// A static object template: its node record's offset in the node stream and its layer.
struct MRFab {
  int32_t layer;
  int32_t transOffset;
};

// An effect template.
struct PrefabStruct {
  int32_t layer;  // not applied
  int32_t transOffset;
  uint16_t MROffset;
  uint16_t PSOffset;
  uint8_t MRCount;
  uint8_t PSCount;
  uint8_t filler[2];
};
static_assert(sizeof(PrefabStruct) == 16);
static_assert(offsetof(PrefabStruct, MROffset) == 8 && offsetof(PrefabStruct, PSOffset) == 10 &&
              offsetof(PrefabStruct, MRCount) == 12 && offsetof(PrefabStruct, PSCount) == 13);

// A particle system of an effect: the node it sits on, its system in the particle blob, its level.
struct PSStruct {
  uint16_t TransID;
  uint16_t psID;
  uint8_t lv;
  uint8_t filler;
};
static_assert(sizeof(PSStruct) == 6);
static_assert(offsetof(PSStruct, psID) == 2 && offsetof(PSStruct, lv) == 4);

// A mesh renderer of an effect.
struct MRStruct {
  uint16_t TransID;
  uint16_t Order;
  uint16_t matID;
  uint16_t meshID;
  uint16_t meshN;
  uint8_t lv;
  uint8_t filler;
};
static_assert(sizeof(MRStruct) == 12);
static_assert(offsetof(MRStruct, matID) == 4 && offsetof(MRStruct, meshN) == 8 && offsetof(MRStruct, lv) == 10);

}  // namespace ZFramework::Data
