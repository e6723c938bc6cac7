/*
 * Provides four-component float arithmetic in which w is treated like the other three components.
 * Lengths, dot products, interpolation and equality all include w, so a position that carries w =
 * 1 does not measure the same as its Vector3. Conversions to and from the shorter vectors are
 * explicit and simply add or drop trailing components.
 */
#pragma once
// Four-float vector (16 bytes, x y z w): shader vectors, matrix columns and rows.
#include <iosfwd>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
  // With the default w of 0 a 4x4 transform turns and scales the vector but does not translate it;
  // pass 1 for a position.
  constexpr explicit Vector4(const Vector3& v, float w_ = 0.0f) : x(v.x), y(v.y), z(v.z), w(w_) {}
  constexpr explicit Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}
  // Drops w without dividing by it, so a perspective divide has to be done before the conversion.
  constexpr explicit operator Vector3() const { return {x, y, z}; }
  constexpr explicit operator Vector2() const { return {x, y}; }

  // Defined after the struct, once the type is complete and can be constexpr.
  static const Vector4 zero;
  static const Vector4 one;

  float& operator[](std::size_t i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Vector4 index out of range");
    }
  }
  float operator[](std::size_t i) const { return const_cast<Vector4&>(*this)[i]; }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector4 normalized() const {
    float m = magnitude();
    // w is part of the length and is scaled too: (0, 0, 3, 4) becomes (0, 0, 0.6, 0.8). Vectors no
    // longer than 1e-5 become zero.
    return m > 1e-5f ? Vector4(x / m, y / m, z / m, w / m) : Vector4();
  }
  void Normalize() { *this = normalized(); }
  void Set(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }

  static constexpr float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static float Distance(const Vector4& a, const Vector4& b) {
    Vector4 d(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
    return d.magnitude();
  }
  static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
    // Values of t outside 0 to 1 extrapolate: from 0 to 10 with t = 1.5 a component becomes 15.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  }
  static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
  static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
    // When a comparison is false, as it is with a NaN on either side, the component of b is taken.
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
  }
  static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
  }

  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
};

constexpr Vector4 operator+(Vector4 a, const Vector4& b) { return a += b; }
constexpr Vector4 operator-(Vector4 a, const Vector4& b) { return a -= b; }
constexpr Vector4 operator*(Vector4 a, float s) { return a *= s; }
constexpr Vector4 operator*(float s, Vector4 a) { return a *= s; }
constexpr Vector4 operator/(Vector4 a, float s) { return a /= s; }
// Approximate: squared distance below 1e-10.
constexpr bool operator==(const Vector4& a, const Vector4& b) {
  // A difference in w alone is enough to make two vectors unequal.
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
  return dx * dx + dy * dy + dz * dz + dw * dw < 1e-10f;
}

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

// Fixes the size at four packed floats, so that arrays can be copied as raw bytes.
static_assert(sizeof(Vector4) == 16 && std::is_standard_layout_v<Vector4> && std::is_trivially_copyable_v<Vector4>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Vector4& v);

}  // namespace engine
