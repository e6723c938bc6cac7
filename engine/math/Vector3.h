/*
 * Provides three-component float arithmetic for positions, directions and their geometry, such as
 * cross products, projections and signed angles. The operations are small value functions that
 * keep no state, and the larger ones are built from the smaller: normalized and the instance
 * Normalize go through the static Normalize, SignedAngle through Angle and Cross, and
 * ProjectOnPlane through Project. Degenerate input, such as a zero-length vector, is answered with
 * zero rather than NaN in normalizing, angles and projection.
 */
#pragma once
// Three-float vector (12 bytes, x y z). Left-handed, y up: forward is +z, right is +x.
#include <iosfwd>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
  // Conversions to and from Vector2 are explicit, so that z is not dropped or made up without the
  // caller asking for it.
  constexpr explicit Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}
  constexpr explicit operator Vector2() const { return {x, y}; }

  // These are declarations only; the constexpr definitions follow the struct, where its type is
  // complete.
  static const Vector3 zero;
  static const Vector3 one;
  static const Vector3 forward;
  static const Vector3 back;
  static const Vector3 up;
  static const Vector3 down;
  static const Vector3 left;
  static const Vector3 right;
  static const Vector3 positiveInfinity;
  static const Vector3 negativeInfinity;

  float& operator[](std::size_t i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      default: throw std::out_of_range("Vector3 index out of range");
    }
  }
  float operator[](std::size_t i) const { return const_cast<Vector3&>(*this)[i]; }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Unit vector, or zero for vectors too short to have a direction.
  Vector3 normalized() const { return Normalize(*this); }
  // The instance and static forms share a name and are told apart by their arguments; this one
  // overwrites the object.
  void Normalize() { *this = Normalize(*this); }
  void Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; }

  static Vector3 Normalize(const Vector3& v) {
    float m = v.magnitude();
    // The length has to exceed 1e-5, which also keeps zero out of the division.
    return m > 1e-5f ? Vector3(v.x / m, v.y / m, v.z / m) : Vector3();
  }
  static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    // The order of the operands sets the sign: right cross up gives (0, 0, 1), which is forward,
    // and up cross right gives back.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Magnitude(const Vector3& v) { return v.magnitude(); }
  static constexpr float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
  static float Distance(const Vector3& a, const Vector3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Moves current towards target by at most maxDistanceDelta, never overshooting.
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
    float sq = dx * dx + dy * dy + dz * dz;
    // Covers both arrival and a zero distance, so d below is not zero. With a negative delta the
    // point moves away from the target.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    float d = std::sqrt(sq);
    // From the origin towards (3, 4, 0) with a delta of 2, d is 5 and the result is (1.2, 1.6, 0).
    return {current.x + dx / d * maxDistanceDelta, current.y + dy / d * maxDistanceDelta,
            current.z + dz / d * maxDistanceDelta};
  }
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
  // Unsigned angle in degrees; zero when either vector has no direction.
  static float Angle(const Vector3& from, const Vector3& to) {
    float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denominator < 1e-15f) return 0.0f;
    // The clamp keeps rounding errors out of acos, which returns NaN outside -1 to 1.
    return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  // Angle in degrees, signed by the side of `axis` the turn from `from` to `to` goes round.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    // From right to up the cross product is forward, so the angle is 90 about forward and -90
    // about back.
    return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
  }
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    // Comparing squares avoids the square root for vectors that are short enough, and those come
    // back unchanged.
    if (sq <= maxLength * maxLength) return v;
    float m = std::sqrt(sq);
    return {v.x / m * maxLength, v.y / m * maxLength, v.z / m * maxLength};
  }
  static constexpr Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = Dot(onNormal, onNormal);
    // The limit is the smallest normal float; a shorter normal has no usable direction and
    // projects to zero.
    if (sq < 1.1754944e-38f) return {};
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) on (2, 0,
    // 0) gives f = 6 / 4 = 1.5 and the result (3, 0, 0).
    float f = Dot(v, onNormal) / sq;
    return {onNormal.x * f, onNormal.y * f, onNormal.z * f};
  }
  static constexpr Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    // Removes the part along the normal, so (3, 4, 0) with normal (2, 0, 0) leaves (0, 4, 0). For
    // a zero normal v comes back unchanged.
    Vector3 p = Project(v, planeNormal);
    return {v.x - p.x, v.y - p.y, v.z - p.z};
  }
  static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
    // Unlike Project, this does not divide by the normal's length, so the normal must already be a
    // unit vector.
    float f = -2.0f * Dot(normal, direction);
    return {f * normal.x + direction.x, f * normal.y + direction.y, f * normal.z + direction.z};
  }

  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  constexpr Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  constexpr Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
};

// The left operand is taken by value, so the compound operator changes a copy and the caller's
// vector stays as it was.
constexpr Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
constexpr Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
constexpr Vector3 operator*(Vector3 a, float s) { return a *= s; }
constexpr Vector3 operator*(float s, Vector3 a) { return a *= s; }
constexpr Vector3 operator/(Vector3 a, float s) { return a /= s; }
// Approximate, as the engine compares vectors: squared distance below 1e-10.
constexpr bool operator==(const Vector3& a, const Vector3& b) {
  // Nearly equal vectors match, so this relation is not transitive and does not fit a hash or an
  // ordering.
  float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz < 1e-10f;
}

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};

// Arrays of this type are tightly packed at 12 bytes each; a new field would break that and fails
// the build here.
static_assert(sizeof(Vector3) == 12 && std::is_standard_layout_v<Vector3> && std::is_trivially_copyable_v<Vector3>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Vector3& v);

}  // namespace engine
