#pragma once
// The math value types the packed records and the text parsers use: the engine's own, which have
// exactly the layout the blobs store (little-endian floats, no padding, matrices column-major).
#include <type_traits>

#include "engine/math/Math.h"

namespace morvane::Data {

using engine::Bounds;
using engine::Color;
using engine::Color32;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector2Int;
using engine::Vector3;
using engine::Vector3Int;
using engine::Vector4;

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Quaternion) == 16 && sizeof(Color) == 16 && sizeof(Color32) == 4);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12 && sizeof(Rect) == 16);
static_assert(sizeof(Matrix4x4) == 64 && sizeof(Bounds) == 24);
static_assert(std::is_trivially_copyable_v<Matrix4x4> && std::is_standard_layout_v<Bounds>);

}  // namespace morvane::Data
