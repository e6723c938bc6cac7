#pragma once
// The 40-byte vertex of the UI batch meshes, laid out as the batch mesh's vertex layout reads it.
#include <cstddef>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace morvane::core::Data {

struct ZVertex {
  engine::Vector3 position;
  engine::Color32 color;
  engine::Vector2 uv;
  engine::Vector2 uv1;
  engine::Vector2 uv2;
};

static_assert(sizeof(ZVertex) == 40 && offsetof(ZVertex, color) == 12 && offsetof(ZVertex, uv) == 16 &&
              offsetof(ZVertex, uv1) == 24 && offsetof(ZVertex, uv2) == 32);

}  // namespace morvane::core::Data
