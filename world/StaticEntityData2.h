#pragma once
// One static entity of the material batch renderer's blob: 80 bytes, little-endian. The high
// byte of `type` is the material variant, the low byte the mesh.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

struct StaticEntityData2 {
  static constexpr int32_t Size = 80;

  uint16_t type = 0;
  uint16_t padding = 0;
  engine::Matrix4x4 matrix;
  engine::Vector3 extent;

  int variant() const { return type >> 8; }
  int meshIndex() const { return type & 0xFF; }
};

static_assert(sizeof(StaticEntityData2) == StaticEntityData2::Size && offsetof(StaticEntityData2, matrix) == 4 &&
              offsetof(StaticEntityData2, extent) == 68 && std::is_trivially_copyable_v<StaticEntityData2>);
