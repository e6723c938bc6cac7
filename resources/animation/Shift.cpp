/*
 * Composes transforms directly from position, rotation and scale. The child's position is scaled,
 * rotated and then offset by the parent, rotations multiply with the parent on the left, and
 * scales multiply per axis, so a result never carries shear.
 */
#include "resources/animation/Shift.h"

namespace Runtime::Render {

using engine::Quaternion;
using engine::Vector3;

const std::array<Vector3, 7> Shift::scales = {Vector3(-1, 1, 1),  Vector3(-1, -1, 1), Vector3(-1, 1, -1),
                                              Vector3(-1, -1, -1), Vector3(1, -1, 1),  Vector3(1, -1, -1),
                                              Vector3(1, 1, -1)};

namespace {
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Times(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
}  // namespace

// Uses t = 2(qv × v) and returns v + w·t + qv × t, which is the rotation for a unit q. A quarter
// turn about z, (0, 0, 0.7071, 0.7071), takes (1, 0, 0) to about (0, 1, 0).
Vector3 Shift::Rotate(const Quaternion& q, const Vector3& v) {
  const Vector3 qv(q.x, q.y, q.z);
  const Vector3 c = Cross(qv, v);
  const Vector3 t(2.0f * c.x, 2.0f * c.y, 2.0f * c.z);
  const Vector3 c2 = Cross(qv, t);
  return {v.x + q.w * t.x + c2.x, v.y + q.w * t.y + c2.y, v.z + q.w * t.z + c2.z};
}

Quaternion Shift::Product(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void Shift::Mul(const Shift& r) {
  // The offset needs the parent's own rot and scale, so it is worked out before either is
  // overwritten.
  Vector3 v = Times(scale, r.pos);
  if (!IsIdentity(rot)) v = Rotate(rot, v);
  pos = Vector3(pos.x + v.x, pos.y + v.y, pos.z + v.z);
  if (!IsIdentity(r.rot)) rot = Product(rot, r.rot);
  scale = Times(scale, r.scale);
}

void Shift::MulLeft(const Shift& l) {
  // With an unrotated parent at x = 1 and scale 2, a child at x = 3 lands at 1 + 2 * 3 = 7.
  Vector3 v = Times(l.scale, pos);
  if (!IsIdentity(l.rot)) v = Rotate(l.rot, v);
  pos = Vector3(l.pos.x + v.x, l.pos.y + v.y, l.pos.z + v.z);
  if (!IsIdentity(l.rot)) rot = Product(l.rot, rot);
  scale = Times(scale, l.scale);
}

}  // namespace Runtime::Render
