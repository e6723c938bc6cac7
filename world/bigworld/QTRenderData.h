#pragma once
// One object render of the game-object quad-tree: where it is, its light-map settings, the
// instance it belongs to and the path to its renderer inside that instance, as 56-byte records.
// `subID`: the low 4 bits are the depth d; for level k = 1 .. d the child number is bits 4k to
// 4k + 3.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/core/Object.h"
#include "engine/graphics/Renderer.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace ZRender {

class ILod;

struct QTRenderData {
  static constexpr int32_t Size = 56;
  engine::Vector3 pos{};
  engine::Vector3 extents{};
  int32_t lightmapIndex = -1;
  engine::Vector4 lightmapOffset{};
  int32_t instanceID = 0;
  int32_t subID = 0;
  int32_t lod = 0;
};

static_assert(sizeof(QTRenderData) == QTRenderData::Size && offsetof(QTRenderData, lightmapIndex) == 24 &&
              offsetof(QTRenderData, instanceID) == 44 && offsetof(QTRenderData, lod) == 52 &&
              std::is_trivially_copyable_v<QTRenderData>);

// The cull and apply state of one render.
struct QTGameObjectRender {
  engine::Vector3 pos{};
  engine::Vector3 extents{};
  bool state = false;  // seen in the last cull
  engine::Handle<engine::Renderer> renderer;
  engine::Handle<engine::Object> lodOwner;  // keeps `lod` honest: null once its behaviour is gone
  ILod* lod = nullptr;
  ILod* Lod() const { return lodOwner ? lod : nullptr; }
};

}  // namespace ZRender
