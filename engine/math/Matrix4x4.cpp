/*
 * Implements a 4x4 matrix that multiplies column vectors and keeps translation in its fourth
 * column. Access by index goes through kStorage, which fixes the column-by-column order that the
 * array and glm helpers share. TRS is the base of the placement matrices; rotation and lossyScale
 * take such a matrix apart again and must agree on where a mirror goes. The camera matrices put
 * the view along negative z, and the projections count on that sign, so the two groups have to
 * change together.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace engine {
namespace {

// Storage order, so indexing never relies on pointer arithmetic across named members.
constexpr float Matrix4x4::*kStorage[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33,
};

// Plain arrays in storage order (a[column * 4 + row]) for the loops below.
void ToArray(const Matrix4x4& m, float a[16]) {
  for (int i = 0; i < 16; ++i) a[i] = m.*kStorage[i];
}

Matrix4x4 FromArray(const float a[16]) {
  Matrix4x4 m;
  for (int i = 0; i < 16; ++i) m.*kStorage[i] = a[i];
  return m;
}

// glm also indexes by column first, so g[c][r] matches a[c * 4 + r] and no transpose is needed.
glm::mat4 ToGlm(const Matrix4x4& m) {
  float a[16];
  ToArray(m, a);
  glm::mat4 g(0.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) g[c][r] = a[c * 4 + r];
  return g;
}

Matrix4x4 FromGlm(const glm::mat4& g) {
  float a[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) a[c * 4 + r] = g[c][r];
  return FromArray(a);
}

// Covers the upper-left 3x3 part, leaving translation out. Its sign shows mirroring: a scale of
// (-1, 1, 1) gives -1.
float Determinant3(const Matrix4x4& m) {
  return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
         m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

}  // namespace

float& Matrix4x4::operator[](std::size_t index) {
  // The index is unsigned, so a negative argument turns into a huge value and is caught here too.
  if (index > 15) throw std::out_of_range("Matrix4x4 index out of range");
  return this->*kStorage[index];
}

Vector4 Matrix4x4::GetColumn(std::size_t index) const {
  if (index > 3) throw std::out_of_range("Matrix4x4 column out of range");
  return {(*this)(0, index), (*this)(1, index), (*this)(2, index), (*this)(3, index)};
}

Vector4 Matrix4x4::GetRow(std::size_t index) const {
  if (index > 3) throw std::out_of_range("Matrix4x4 row out of range");
  return {(*this)(index, 0), (*this)(index, 1), (*this)(index, 2), (*this)(index, 3)};
}

void Matrix4x4::SetColumn(std::size_t index, const Vector4& c) {
  if (index > 3) throw std::out_of_range("Matrix4x4 column out of range");
  (*this)(0, index) = c.x;
  (*this)(1, index) = c.y;
  (*this)(2, index) = c.z;
  (*this)(3, index) = c.w;
}

void Matrix4x4::SetRow(std::size_t index, const Vector4& r) {
  if (index > 3) throw std::out_of_range("Matrix4x4 row out of range");
  (*this)(index, 0) = r.x;
  (*this)(index, 1) = r.y;
  (*this)(index, 2) = r.z;
  (*this)(index, 3) = r.w;
}

// Full projective transform, for matrices whose bottom row is not (0, 0, 0, 1). A point with w of
// 0 is not special-cased and yields infinities or NaN.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  float x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
  float y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
  float z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
  float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
  float inv = 1.0f / w;
  return {x * inv, y * inv, z * inv};
}

// Leaves out the bottom row and the divide, so it matches MultiplyPoint only when w would be 1, as
// for TRS matrices.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
          m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

// Leaves out the translation, as suits directions and offsets; scale still changes the length.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z};
}

float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }

Matrix4x4 Matrix4x4::inverse() const {
  // In double: products of large translations and small scales keep their precision.
  glm::dmat4 g(ToGlm(*this));
  double det = glm::determinant(g);
  // A matrix without a usable inverse yields the zero matrix instead of an exception, so callers
  // can test for that.
  if (det == 0.0 || !std::isfinite(det)) return zero;
  Matrix4x4 result = FromGlm(glm::mat4(glm::inverse(g)));
  // An inverse that is finite in double can overflow when narrowed to float; such a result also
  // becomes zero.
  for (std::size_t i = 0; i < 16; ++i) {
    if (!std::isfinite(result[i])) return zero;
  }
  return result;
}

Matrix4x4 Matrix4x4::transpose() const {
  float a[16], t[16];
  ToArray(*this, a);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[r * 4 + c] = a[c * 4 + r];
  return FromArray(t);
}

// Compares exactly, so an element off by a rounding error makes it false, while -0 still counts as
// 0.
bool Matrix4x4::isIdentity() const {
  for (std::size_t i = 0; i < 16; ++i) {
    if ((*this)[i] != identity[i]) return false;
  }
  return true;
}

// Column lengths carry no sign, so a mirror is detected by the determinant and put on x. A scale
// of (2, -3, 4) is reported as (-2, 3, 4), and two negative axes are reported as positive.
Vector3 Matrix4x4::lossyScale() const {
  Vector3 s(Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
            Vector3(m02, m12, m22).magnitude());
  if (Determinant3(*this) < 0.0f) s.x = -s.x;
  return s;
}

// Normalising the columns strips the scale. The mirror test has to match the one in lossyScale,
// otherwise rotation and scale would no longer combine into the original matrix.
Quaternion Matrix4x4::rotation() const {
  Vector3 cx = Vector3::Normalize({m00, m10, m20});
  Vector3 cy = Vector3::Normalize({m01, m11, m21});
  Vector3 cz = Vector3::Normalize({m02, m12, m22});
  if (Determinant3(*this) < 0.0f) cx = -cx;  // the mirror went into lossyScale's x
  return Quaternion::FromRotationColumns(cx, cy, cz);
}

// Scales first, then rotates, then translates, because each rotation column is multiplied by its
// own scale factor. Expects a unit quaternion. A quarter turn about z has z = w = 0.7071, so zz
// and wz are 1: the first column becomes (0, s.x, 0) and x turns into y.
Matrix4x4 Matrix4x4::TRS(const Vector3& p, const Quaternion& q, const Vector3& s) {
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 m;
  m.m00 = (1.0f - (yy + zz)) * s.x;
  m.m10 = (xy + wz) * s.x;
  m.m20 = (xz - wy) * s.x;
  m.m01 = (xy - wz) * s.y;
  m.m11 = (1.0f - (xx + zz)) * s.y;
  m.m21 = (yz + wx) * s.y;
  m.m02 = (xz + wy) * s.z;
  m.m12 = (yz - wx) * s.z;
  m.m22 = (1.0f - (xx + yy)) * s.z;
  m.m03 = p.x;
  m.m13 = p.y;
  m.m23 = p.z;
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Translate(const Vector3& v) { return TRS(v, Quaternion::identity, Vector3::one); }
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) { return TRS(Vector3::zero, q, Vector3::one); }
Matrix4x4 Matrix4x4::Scale(const Vector3& v) { return TRS(Vector3::zero, Quaternion::identity, v); }

// The field of view is vertical, since aspect divides only the x scale: 90 degrees at aspect 2
// gives m00 0.5 and m11 1. Depth maps to [-1, 1]: with planes 1 and 3, m22 is -2 and m23 is -3, so
// z -1 gives -1 / 1 and z -3 gives 3 / 3.
Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
  float cot = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
  float depth = zNear - zFar;
  Matrix4x4 m;
  m.m00 = cot / aspect;
  m.m11 = cot;
  m.m22 = (zFar + zNear) / depth;
  m.m23 = 2.0f * zFar * zNear / depth;
  // Makes w equal to -z, the distance in front of the camera, so dividing by it shrinks far
  // objects.
  m.m32 = -1.0f;
  return m;
}

// Maps the box onto [-1, 1] on each axis: left 0 and right 10 give m00 0.2 and m03 -1, so 0 goes
// to -1 and 10 to 1. Each pair of limits must differ, or the division is by zero.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  m.m33 = 1.0f;
  return m;
}

// Perspective with free side limits, measured on the near plane. When they are symmetric, m02 and
// m12 are 0 and the view is centred.
Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
  Matrix4x4 m;
  m.m00 = 2.0f * zNear / (right - left);
  m.m02 = (right + left) / (right - left);
  m.m11 = 2.0f * zNear / (top - bottom);
  m.m12 = (top + bottom) / (top - bottom);
  m.m22 = -(zFar + zNear) / (zFar - zNear);
  m.m23 = -2.0f * zFar * zNear / (zFar - zNear);
  m.m32 = -1.0f;
  return m;
}

// Places an object at from, turned towards to; this is not a view matrix, which WorldToCamera
// builds.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

Matrix4x4 Matrix4x4::WorldToCamera(const Vector3& position, const Quaternion& q) {
  // Inverse of the rigid camera transform (R^T, -R^T p), then z negated.
  Matrix4x4 r = Rotate(Quaternion::Inverse(q));
  Vector3 t = -(r.MultiplyVector(position));
  r.m03 = t.x;
  r.m13 = t.y;
  r.m23 = t.z;
  // Negating the third row moves points ahead of the camera to negative z. A camera at (0, 0, -10)
  // without rotation sees the world origin at z -10.
  r.m20 = -r.m20;
  r.m21 = -r.m21;
  r.m22 = -r.m22;
  r.m23 = -r.m23;
  return r;
}

// The inverse of WorldToCamera for a unit quaternion. The flip is on the input side here, so it
// negates the third column rather than the third row.
Matrix4x4 Matrix4x4::CameraToWorld(const Vector3& position, const Quaternion& q) {
  Matrix4x4 m = TRS(position, q, Vector3::one);
  m.m02 = -m.m02;
  m.m12 = -m.m12;
  m.m22 = -m.m22;
  return m;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  float x[16], y[16], m[16];
  ToArray(a, x);
  ToArray(b, y);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Row r of a times column c of b, so in a * b applied to a vector, b acts first.
      m[c * 4 + r] = x[r] * y[c * 4] + x[4 + r] * y[c * 4 + 1] + x[8 + r] * y[c * 4 + 2] + x[12 + r] * y[c * 4 + 3];
    }
  }
  return FromArray(m);
}

// Keeps w in the result without dividing, so clip-space values stay intact for the caller.
Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w, m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// Uses the Vector4 comparison column by column, so its tolerance applies here, unlike the exact
// test in isIdentity.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (std::size_t c = 0; c < 4; ++c) {
    if (!(a.GetColumn(c) == b.GetColumn(c))) return false;
  }
  return true;
}

}  // namespace engine
