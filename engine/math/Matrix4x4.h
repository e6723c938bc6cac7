#pragma once
// 4x4 float matrix (64 bytes) stored column by column exactly as binary blobs store it:
// m00 m10 m20 m30, m01 m11 m21 m31, ... (mRC = row R, column C). Column vectors: a point p
// maps to M * p, so the translation sits in column 3 (m03, m13, m23).
//
// A default-constructed matrix is all zero, as in the engine; use Matrix4x4::identity.
//
// Camera space follows the engine's rendering convention: view space is right-handed and the
// camera looks down -z, so the world-to-camera matrix flips z relative to the camera's
// (left-handed) transform; Perspective and Ortho produce clip space with z in [-w, w].
#include <iosfwd>
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
  float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
  float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
  float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
  float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

  constexpr Matrix4x4() = default;
  // From four columns.
  constexpr Matrix4x4(const Vector4& c0, const Vector4& c1, const Vector4& c2, const Vector4& c3)
      : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w),
        m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
        m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w),
        m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w) {}

  static const Matrix4x4 identity;
  static const Matrix4x4 zero;

  // Element `index` in storage order (column-major: index = column * 4 + row).
  float& operator[](std::size_t index);
  float operator[](std::size_t index) const { return const_cast<Matrix4x4&>(*this)[index]; }
  float& operator()(std::size_t row, std::size_t column) {
    if (row > 3 || column > 3) throw std::out_of_range("Matrix4x4 row or column out of range");
    return (*this)[column * 4 + row];
  }
  float operator()(std::size_t row, std::size_t column) const { return const_cast<Matrix4x4&>(*this)(row, column); }

  Vector4 GetColumn(std::size_t index) const;
  Vector4 GetRow(std::size_t index) const;
  void SetColumn(std::size_t index, const Vector4& column);
  void SetRow(std::size_t index, const Vector4& row);

  // Full projective transform of a point (divides by w).
  Vector3 MultiplyPoint(const Vector3& p) const;
  // Affine transform of a point (the bottom row is taken as 0 0 0 1).
  Vector3 MultiplyPoint3x4(const Vector3& p) const;
  // Transform of a direction (upper 3x3 only).
  Vector3 MultiplyVector(const Vector3& v) const;

  // The inverse; a singular matrix gives the zero matrix.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  float determinant() const;
  bool isIdentity() const;

  // Decomposition of a TRS matrix: the translation column, the per-axis scale (column lengths;
  // x negated when the matrix mirrors) and the rotation left once scale is divided out.
  Vector3 GetPosition() const { return {m03, m13, m23}; }
  Vector3 lossyScale() const;
  Quaternion rotation() const;
  void SetTRS(const Vector3& position, const Quaternion& q, const Vector3& scale) { *this = TRS(position, q, scale); }

  static Matrix4x4 TRS(const Vector3& position, const Quaternion& q, const Vector3& scale);
  static Matrix4x4 Translate(const Vector3& v);
  static Matrix4x4 Rotate(const Quaternion& q);
  static Matrix4x4 Scale(const Vector3& v);
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
  // Projection with vertical field of view in degrees; clip z in [-w, w], camera looking down -z.
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
  // The transform of an object at `from` whose +z faces `to` (not a view matrix): columns are its
  // right, up and forward axes and its position.
  static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);
  // View matrices of a camera at `position` with rotation `q`: camera space looks down -z.
  static Matrix4x4 WorldToCamera(const Vector3& position, const Quaternion& q);
  static Matrix4x4 CameraToWorld(const Vector3& position, const Quaternion& q);
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& m, const Vector4& v);
// Column by column with the vector tolerance, as the engine compares matrices.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

inline constexpr Matrix4x4 Matrix4x4::identity{Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                                              Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 1.0f)};
inline constexpr Matrix4x4 Matrix4x4::zero{};

static_assert(sizeof(Matrix4x4) == 64 && std::is_standard_layout_v<Matrix4x4> && std::is_trivially_copyable_v<Matrix4x4>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Matrix4x4& v);

}  // namespace engine
