#pragma once
// Raw records of the scene renderer that the world and scene blobs store as memory images:
// fields in declaration order with natural alignment padding, stride equal to the size. The
// layouts are fixed by the stored data, so every size and offset is checked here at compile time.
// One-byte truth fields are bytes (0 or 1), never bool, so any stored byte value stays defined.
#include <cstddef>
#include <cstdint>

#include "framework/data/MathTypes.h"
#include "framework/data/ValueViews.h"

namespace ZRender {

using morvane::Data::Bounds;
using morvane::Data::Matrix4x4;
using morvane::Data::Vector3;
using morvane::Data::Vector4;
using morvane::Data::Extension::Uint162;

struct QTInfo {
  Bounds aabb;
  uint16_t nodeCount = 0;
  uint16_t nodeOffset = 0;
  uint16_t eleCount = 0;
  uint16_t eleOffset = 0;
};

struct EntityContext {
  uint16_t type = 0;
  uint16_t index = 0;
  int16_t cullingIndex = 0;
};

struct EntityInfo {
  Matrix4x4 matrix;
  Vector3 center;
  Vector3 extent;
  float lodsize = 0;
  uint8_t flip = 0;
  // one padding byte
  EntityContext context;
};

struct RenderInfoD {
  uint16_t state = 0;
  uint16_t gourpId = 0;
  uint16_t matId = 0;
  int32_t meshI = 0;
  uint16_t meshC = 0;
  Matrix4x4 trans;
};

struct RenderInsData {
  int32_t state = 0;
  int32_t lightmapIndex = 0;
  Vector4 lightmapOffset;
  int32_t instanceID = 0;
  int32_t renderID = 0;
};

struct MRenderInfo {
  uint8_t lightMod = 0;
  int8_t lightMap = 0;
  uint8_t flip = 0;
  int16_t occ = 0;
  int32_t reflect = 0;
  Vector4 lightST;
};

struct ComplexPrefab {
  int32_t layer = 0;
  int32_t layerMask = 0;
  float maxSD = 0;
  Vector3 lsd;
  Uint162 lod0;
  Uint162 lod1;
  Uint162 lod2;
};

struct ComplexRender {
  uint8_t layer = 0;
  uint8_t state = 0;
  uint8_t subMesh = 0;
};

struct Fixed4 {
  uint16_t buf[4] = {};
};

static_assert(sizeof(QTInfo) == 32 && offsetof(QTInfo, nodeCount) == 24 && offsetof(QTInfo, nodeOffset) == 26 &&
              offsetof(QTInfo, eleCount) == 28 && offsetof(QTInfo, eleOffset) == 30);
static_assert(sizeof(EntityContext) == 6 && offsetof(EntityContext, index) == 2 &&
              offsetof(EntityContext, cullingIndex) == 4);
static_assert(sizeof(EntityInfo) == 100 && offsetof(EntityInfo, center) == 64 && offsetof(EntityInfo, extent) == 76 &&
              offsetof(EntityInfo, lodsize) == 88 && offsetof(EntityInfo, flip) == 92 &&
              offsetof(EntityInfo, context) == 94);
static_assert(sizeof(RenderInfoD) == 80 && offsetof(RenderInfoD, gourpId) == 2 && offsetof(RenderInfoD, matId) == 4 &&
              offsetof(RenderInfoD, meshI) == 8 && offsetof(RenderInfoD, meshC) == 12 &&
              offsetof(RenderInfoD, trans) == 16);
static_assert(sizeof(RenderInsData) == 32 && offsetof(RenderInsData, lightmapIndex) == 4 &&
              offsetof(RenderInsData, lightmapOffset) == 8 && offsetof(RenderInsData, instanceID) == 24 &&
              offsetof(RenderInsData, renderID) == 28);
static_assert(sizeof(MRenderInfo) == 28 && offsetof(MRenderInfo, lightMap) == 1 && offsetof(MRenderInfo, flip) == 2 &&
              offsetof(MRenderInfo, occ) == 4 && offsetof(MRenderInfo, reflect) == 8 &&
              offsetof(MRenderInfo, lightST) == 12);
static_assert(sizeof(ComplexPrefab) == 36 && offsetof(ComplexPrefab, maxSD) == 8 && offsetof(ComplexPrefab, lsd) == 12 &&
              offsetof(ComplexPrefab, lod0) == 24 && offsetof(ComplexPrefab, lod1) == 28 &&
              offsetof(ComplexPrefab, lod2) == 32);
static_assert(sizeof(ComplexRender) == 3 && offsetof(ComplexRender, state) == 1 && offsetof(ComplexRender, subMesh) == 2);
static_assert(sizeof(Fixed4) == 8);

}  // namespace ZRender

namespace ZRender::Scene2D {

struct Map2DEntity {
  morvane::Data::Vector3 center;
  morvane::Data::Vector3 extent;
  int32_t id = 0;
};

static_assert(sizeof(Map2DEntity) == 28 && offsetof(Map2DEntity, extent) == 12 && offsetof(Map2DEntity, id) == 24);

}  // namespace ZRender::Scene2D
