#pragma once
// A transform value of the baked-animation and skinning code: position, rotation quaternion and
// per-axis scale, composed without matrices. Also the 40-byte raw record that bind poses and the
// bone texture writer read; a zeroed record has a zero quaternion and zero scale.
#include <array>
#include <cstddef>
#include <type_traits>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Runtime::Render {

struct Shift {
  engine::Vector3 pos;
  engine::Quaternion rot;  // x, y, z, w; never renormalised here
  engine::Vector3 scale;

  // The seven sign triples other than (1, 1, 1).
  static const std::array<engine::Vector3, 7> scales;

  // this = this ∘ r (this is the parent, r the child).
  void Mul(const Shift& r);
  // this = l ∘ this (l is the parent).
  void MulLeft(const Shift& l);
  // translation(pos) × rotation(rot) × scale(scale).
  engine::Matrix4x4 GetMatrix() const { return engine::Matrix4x4::TRS(pos, rot, scale); }

  // Exactly (0, 0, 0, 1): only then is the rotation arithmetic skipped.
  static bool IsIdentity(const engine::Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }
  // q rotating v without normalising q.
  static engine::Vector3 Rotate(const engine::Quaternion& q, const engine::Vector3& v);
  // The Hamilton product a ⊗ b, not normalised.
  static engine::Quaternion Product(const engine::Quaternion& a, const engine::Quaternion& b);
};

// A bone of a hierarchy stored as an array: entry 0 is the root, the children of an entry are the
// `cc` entries from `os`. 44 bytes as a raw record.
struct BoneEntity {
  Shift trans;
  uint16_t cc = 0;
  uint16_t os = 0;
};

static_assert(sizeof(Shift) == 40 && offsetof(Shift, rot) == 12 && offsetof(Shift, scale) == 28);
static_assert(sizeof(BoneEntity) == 44 && offsetof(BoneEntity, cc) == 40 && offsetof(BoneEntity, os) == 42);
static_assert(std::is_trivially_copyable_v<Shift> && std::is_trivially_copyable_v<BoneEntity>);

}  // namespace Runtime::Render
