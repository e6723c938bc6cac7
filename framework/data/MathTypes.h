#pragma once
// Fixed-layout value types used by the packed records and the text parsers. They have exactly the
// layout the blobs store (little-endian floats, no padding) and the engine's member names, so they
// can become aliases of the engine's own math types without touching the readers.
#include <cstdint>
#include <type_traits>

namespace morvane::Data {

struct Vector2 {
  float x = 0, y = 0;
};
struct Vector3 {
  float x = 0, y = 0, z = 0;
};
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 0;
};
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
};
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};
struct Vector2Int {
  int32_t x = 0, y = 0;
};
struct Vector3Int {
  int32_t x = 0, y = 0, z = 0;
};
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
};
// Column-major, as the blobs store it: m[column * 4 + row].
struct Matrix4x4 {
  float m[16] = {};
};
// Axis-aligned box as centre and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(sizeof(Quaternion) == 16 && sizeof(Color) == 16 && sizeof(Color32) == 4);
static_assert(sizeof(Vector2Int) == 8 && sizeof(Vector3Int) == 12 && sizeof(Rect) == 16);
static_assert(sizeof(Matrix4x4) == 64 && sizeof(Bounds) == 24);
static_assert(std::is_trivially_copyable_v<Matrix4x4> && std::is_standard_layout_v<Bounds>);

}  // namespace morvane::Data
