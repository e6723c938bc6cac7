/*
 * Provides two- and three-component integer vectors with component-wise arithmetic and exact
 * comparison. Float vectors come in through FloorToInt, CeilToInt or RoundToInt, which make the
 * caller name the rounding, and go back out through an explicit conversion. Arithmetic is plain
 * int arithmetic, so the results must stay within the range of int.
 */
#pragma once
// Integer vectors (8 and 12 bytes): grid cells, texture sizes, tile coordinates. Exact equality.
#include <iosfwd>
#include <cmath>
#include <type_traits>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector2Int {
  int x = 0;
  int y = 0;

  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
  // Explicit because a float holds each integer exactly only up to 16777216; larger coordinates
  // may be rounded.
  constexpr explicit operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }

  static const Vector2Int zero;
  static const Vector2Int one;

  // The sum must fit in an int: (32767, 32767) gives 2147352578, while (32768, 32768) would need
  // 2147483648, one more than an int holds.
  constexpr int sqrMagnitude() const { return x * x + y * y; }
  // The sum is formed in int and converted afterwards, so the range limit of sqrMagnitude applies
  // here as well.
  float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

  static Vector2Int FloorToInt(const Vector2& v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
  static Vector2Int CeilToInt(const Vector2& v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
  static Vector2Int RoundToInt(const Vector2& v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
  static constexpr Vector2Int Min(const Vector2Int& a, const Vector2Int& b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
  static constexpr Vector2Int Max(const Vector2Int& a, const Vector2Int& b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }

  constexpr Vector2Int operator-() const { return {-x, -y}; }
  constexpr Vector2Int& operator+=(const Vector2Int& o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2Int& operator-=(const Vector2Int& o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2Int& operator*=(int s) { x *= s; y *= s; return *this; }
  // Compares member by member without tolerance; the compiler derives != from it.
  friend constexpr bool operator==(const Vector2Int&, const Vector2Int&) = default;
};

// Works on a copy of the left operand, so neither argument is changed.
constexpr Vector2Int operator+(Vector2Int a, const Vector2Int& b) { return a += b; }
constexpr Vector2Int operator-(Vector2Int a, const Vector2Int& b) { return a -= b; }
constexpr Vector2Int operator*(Vector2Int a, int s) { return a *= s; }
constexpr Vector2Int operator*(int s, Vector2Int a) { return a *= s; }

struct Vector3Int {
  int x = 0;
  int y = 0;
  int z = 0;

  constexpr Vector3Int() = default;
  constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
  // Each component is converted by itself, with the same loss of precision above 16777216 as in
  // Vector2Int.
  constexpr explicit operator Vector3() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  }

  static const Vector3Int zero;
  static const Vector3Int one;

  // Three squares share the int range, so with equal components the largest that fits is 26754.
  constexpr int sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

  static Vector3Int FloorToInt(const Vector3& v) {
    return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
  }
  static Vector3Int CeilToInt(const Vector3& v) {
    return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
  }
  static Vector3Int RoundToInt(const Vector3& v) {
    return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
  }

  // The lowest int has no positive counterpart, so no component may hold it here.
  constexpr Vector3Int operator-() const { return {-x, -y, -z}; }
  constexpr Vector3Int& operator+=(const Vector3Int& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3Int& operator-=(const Vector3Int& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3Int& operator*=(int s) { x *= s; y *= s; z *= s; return *this; }
  friend constexpr bool operator==(const Vector3Int&, const Vector3Int&) = default;
};

constexpr Vector3Int operator+(Vector3Int a, const Vector3Int& b) { return a += b; }
constexpr Vector3Int operator-(Vector3Int a, const Vector3Int& b) { return a -= b; }
constexpr Vector3Int operator*(Vector3Int a, int s) { return a *= s; }
constexpr Vector3Int operator*(int s, Vector3Int a) { return a *= s; }

// The definitions stand outside the structs because a constexpr object needs its complete type.
inline constexpr Vector2Int Vector2Int::zero{0, 0};
inline constexpr Vector2Int Vector2Int::one{1, 1};
inline constexpr Vector3Int Vector3Int::zero{0, 0, 0};
inline constexpr Vector3Int Vector3Int::one{1, 1, 1};

// Both types must stay packed ints without padding or virtual methods, so that they can be copied
// as bytes.
static_assert(sizeof(Vector2Int) == 8 && std::is_standard_layout_v<Vector2Int> && std::is_trivially_copyable_v<Vector2Int>);
static_assert(sizeof(Vector3Int) == 12 && std::is_standard_layout_v<Vector3Int> && std::is_trivially_copyable_v<Vector3Int>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Vector2Int& v);
std::ostream& operator<<(std::ostream& out, const Vector3Int& v);

}  // namespace engine
