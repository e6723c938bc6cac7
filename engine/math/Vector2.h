/*
 * Holds a pair of floats with the usual vector arithmetic, all on plain values without allocation.
 * The static functions take their operands by const reference and return a new value, while Set,
 * Normalize and the compound operators change the object itself. Length, normalizing and angles
 * build on sqrMagnitude, and the free sum and scaling operators copy the left operand and reuse
 * the compound ones.
 */
#pragma once
// Two-float vector (8 bytes, x then y), laid out as binary records store it.
#include <iosfwd>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  // Only declared here, because a constexpr member needs a complete type; the values are defined
  // below the struct.
  static const Vector2 zero;
  static const Vector2 one;
  static const Vector2 up;
  static const Vector2 down;
  static const Vector2 left;
  static const Vector2 right;

  float& operator[](std::size_t i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      default: throw std::out_of_range("Vector2 index out of range");
    }
  }
  // The cast lets the const form share the switch above; it only reads, so the const object is not
  // changed.
  float operator[](std::size_t i) const { return const_cast<Vector2&>(*this)[i]; }

  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector2 normalized() const {
    float m = magnitude();
    // Lengths up to 1e-5 give the zero vector instead of a division by almost nothing; (3, 4) has
    // length 5 and gives (0.6, 0.8).
    return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
  }
  void Normalize() { *this = normalized(); }
  void Set(float x_, float y_) { x = x_; y = y_; }

  static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float Distance(const Vector2& a, const Vector2& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
  }
  static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 Min(const Vector2& a, const Vector2& b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
  static constexpr Vector2 Max(const Vector2& a, const Vector2& b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
  // The vector turned 90 degrees counter-clockwise.
  static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
  // Unsigned angle in degrees.
  static float Angle(const Vector2& from, const Vector2& to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN, so it is clamped
    // first.
    return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  // Positive when `to` lies counter-clockwise of `from`.
  static float SignedAngle(const Vector2& from, const Vector2& to) {
    // From (1, 0) to (0, 1) the cross term is 1*1 - 0*0 = 1, so the 90 degrees stay positive.
    return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
  }
  static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
    float dx = target.x - current.x, dy = target.y - current.y;
    float sq = dx * dx + dy * dy;
    // Returning the target itself lands exactly on it and keeps a zero distance out of the
    // division below. A negative delta skips the second test and moves away from the target.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    float d = std::sqrt(sq);
    return {current.x + dx / d * maxDistanceDelta, current.y + dy / d * maxDistanceDelta};
  }
  static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
    float sq = v.sqrMagnitude();
    if (sq <= maxLength * maxLength) return v;
    float m = std::sqrt(sq);
    return {v.x / m * maxLength, v.y / m * maxLength};
  }
  static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
    // Expects a normal of unit length: (1, -1) against (0, 1) gives f = 2 and the result (1, 1).
    float f = -2.0f * Dot(normal, direction);
    return {f * normal.x + direction.x, f * normal.y + direction.y};
  }

  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
};

constexpr Vector2 operator+(Vector2 a, const Vector2& b) { return a += b; }
constexpr Vector2 operator-(Vector2 a, const Vector2& b) { return a -= b; }
constexpr Vector2 operator*(Vector2 a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
constexpr Vector2 operator/(Vector2 a, const Vector2& b) { return {a.x / b.x, a.y / b.y}; }
constexpr Vector2 operator*(Vector2 a, float s) { return a *= s; }
constexpr Vector2 operator*(float s, Vector2 a) { return a *= s; }
constexpr Vector2 operator/(Vector2 a, float s) { return a /= s; }
// Approximate, as the engine compares vectors: squared distance below 1e-10.
constexpr bool operator==(const Vector2& a, const Vector2& b) {
  // A difference of 1e-6 in one component squares to 1e-12 and counts as equal. The tolerance
  // makes equality non-transitive, and a NaN component is unequal even to itself.
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < 1e-10f;
}

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

// An added field or virtual method would change the stored layout; this stops the build instead.
static_assert(sizeof(Vector2) == 8 && std::is_standard_layout_v<Vector2> && std::is_trivially_copyable_v<Vector2>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Vector2& v);

}  // namespace engine
