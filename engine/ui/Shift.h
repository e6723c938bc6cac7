#pragma once
// The transform value of the UI batching path: a position, a per-axis scale (applied before the
// rotation) and a rotation. It maps p to Position + Rotation * (Scale ∘ p). Composition puts the
// parent on the left: (l * r) applies r first, then l.
//
// Mul and MulLeft compute the same value in place but skip work for an exactly identity rotation
// and for scale components of exactly 1, so those leave the other operand's bits untouched.
// A different type from the skinning code's transform value of the same short name.
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace morvane::Render {

struct Shift {
  engine::Vector3 Position{0, 0, 0};
  engine::Vector3 Scale{1, 1, 1};
  engine::Quaternion Rotation{0, 0, 0, 1};

  static const Shift identity;
  constexpr void Identity() { *this = Shift{}; }

  // Exactly (0, 0, 0, 1), component by component (not the engine's tolerant comparison).
  static constexpr bool IsIdentity(const engine::Quaternion& q) {
    return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f;
  }

  // this = this * r.
  constexpr void Mul(const Shift& r) {
    engine::Vector3 s = engine::Vector3::Scale(Scale, r.Position);
    Position += IsIdentity(Rotation) ? s : Rotation * s;
    if (!IsIdentity(r.Rotation)) Rotation = Rotation * r.Rotation;
    if (r.Scale.x != 1.0f) Scale.x *= r.Scale.x;
    if (r.Scale.y != 1.0f) Scale.y *= r.Scale.y;
    if (r.Scale.z != 1.0f) Scale.z *= r.Scale.z;
  }

  // this = l * this.
  constexpr void MulLeft(const Shift& l) {
    engine::Vector3 s = engine::Vector3::Scale(l.Scale, Position);
    Position = (IsIdentity(l.Rotation) ? s : l.Rotation * s) + l.Position;
    if (!IsIdentity(l.Rotation)) Rotation = l.Rotation * Rotation;
    if (l.Scale.x != 1.0f) Scale.x *= l.Scale.x;
    if (l.Scale.y != 1.0f) Scale.y *= l.Scale.y;
    if (l.Scale.z != 1.0f) Scale.z *= l.Scale.z;
  }

  engine::Matrix4x4 GetMatrix() const { return engine::Matrix4x4::TRS(Position, Rotation, Scale); }

  constexpr engine::Vector3 MultiplyPoint(const engine::Vector3& p) const {
    engine::Vector3 s = engine::Vector3::Scale(Scale, p);
    return (IsIdentity(Rotation) ? s : Rotation * s) + Position;
  }
};

inline constexpr Shift Shift::identity{};

// l is the parent, r the child: r is applied first.
constexpr Shift operator*(const Shift& l, const Shift& r) {
  Shift out;
  out.Position = l.Position + l.Rotation * engine::Vector3::Scale(l.Scale, r.Position);
  out.Rotation = l.Rotation * r.Rotation;
  out.Scale = engine::Vector3::Scale(l.Scale, r.Scale);
  return out;
}

static_assert(sizeof(Shift) == 40, "Shift is packed into shader parameters as 40 bytes");

}  // namespace morvane::Render
