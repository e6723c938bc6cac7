#pragma once
// Rotation quaternion (16 bytes, x y z w), as binary records store it. A default-constructed
// quaternion is all zero, as in the engine; use Quaternion::identity for "no rotation".
//
// Conventions: left-handed, y up, angles in degrees. Euler(x, y, z) rotates about z first, then
// x, then y (q = qy * qx * qz); eulerAngles() gives the angles back in [0, 360).
#include <iosfwd>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static const Quaternion identity;

  float& operator[](std::size_t i) {
    switch (i) {
      case 0: return x;
      case 1: return y;
      case 2: return z;
      case 3: return w;
      default: throw std::out_of_range("Quaternion index out of range");
    }
  }
  float operator[](std::size_t i) const { return const_cast<Quaternion&>(*this)[i]; }
  void Set(float x_, float y_, float z_, float w_) { x = x_; y = y_; z = z_; w = w_; }

  // Euler angles in degrees, each in [0, 360). At gimbal lock (x = +-90) z comes back as 0.
  Vector3 eulerAngles() const;
  void SetEulerAngles(const Vector3& degrees) { *this = Euler(degrees); }
  Quaternion normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  // Angle in degrees and unit axis; the identity gives angle 0 and axis (1, 0, 0).
  void ToAngleAxis(float& angleDegrees, Vector3& axis) const;

  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(const Vector3& degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  // Rotation by angleDegrees about axis (normalised here); a zero axis gives identity.
  static Quaternion AngleAxis(float angleDegrees, const Vector3& axis);
  // Rotation whose +z looks along forward and whose +y is as close to up as possible. A zero
  // forward gives identity; an up parallel to forward falls back to the shortest turn of +z.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
  // Shortest rotation turning direction `from` into direction `to`.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  // Rotation whose matrix has the given columns (the images of +x, +y and +z); the columns
  // should be orthonormal.
  static Quaternion FromRotationColumns(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);
  // The conjugate: the inverse of a unit quaternion.
  static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations.
  static float Angle(const Quaternion& a, const Quaternion& b);
  // Unit quaternion; one too short to normalise gives identity.
  static Quaternion Normalize(const Quaternion& q);
  // Spherical interpolation along the shorter arc; t clamped to [0, 1].
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalised linear interpolation along the shorter arc; t clamped to [0, 1].
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
};

// Composition: (a * b) rotates by b first, then by a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates v by q (q taken as unit: no normalisation is done).
constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

// Same rotation test as the engine: dot product above 1 - 1e-6. A quaternion and its negation
// (the same orientation) therefore compare unequal.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) { return Quaternion::Dot(a, b) > 1.0f - 1e-6f; }

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

static_assert(sizeof(Quaternion) == 16 && std::is_standard_layout_v<Quaternion> && std::is_trivially_copyable_v<Quaternion>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Quaternion& v);

}  // namespace engine
