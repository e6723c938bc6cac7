#pragma once
// One queued piece of a ring bake: the ring, its windows and target textures as they were when
// the piece was queued, and the piece's quad in the ring texture's unit square.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/math/Vector4.h"
#include "world/terrain/CopyCoord.h"
#include "world/terrain/MinMax.h"
#include "world/terrain/Quad.h"

namespace ZRender {

struct BakeArea {
  bool end = false;  // the last piece of a ring bake or of a move
  int32_t level = 0;  // 0: ring 0, 1: ring 1
  MinMax minMax;  // the ring's window in world space
  // The ring's window in terrain texture space: (offset x, offset z, size x, size z).
  engine::Vector4 bakeRect{};
  Quad quad;
  CopyCoord coord;
  engine::Handle<engine::RenderTexture> albedo;
  engine::Handle<engine::RenderTexture> normal;
};

}  // namespace ZRender
