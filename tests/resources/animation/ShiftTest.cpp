/*
 * Checks that poses made of position, rotation and scale compose without going through a matrix. A
 * table of parent and child pairs is run in both directions, Mul on a copy of the parent and
 * MulLeft on a copy of the child, and both must land on the same position and scale. Two further
 * tests hold a composed pose against a matrix product and read single cells of the matrix a pose
 * turns into.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "resources/animation/Shift.h"

using engine::Quaternion;
using engine::Vector3;
using Runtime::Render::Shift;

namespace {

Shift Make(Vector3 pos, Quaternion rot, Vector3 scale) { return Shift{pos, rot, scale}; }

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(ShiftTest, ComposesParentAndChildWithoutMatrices) {
  // Sine and cosine of 45 degrees, so (0, 0, h, h) turns by 90 degrees about z. In the second case
  // the offset (1, 0, 0) is stretched by 2 to (2, 0, 0) and then turned to (0, 2, 0).
  const float h = 0.7071068f;
  const Quaternion turn(0, 0, h, h);
  struct Case {
    Shift parent, child;
    Vector3 pos;
    Quaternion rotMul;  // parent.Mul(child)
    Vector3 scale;
  } cases[] = {
      // identity rotations: offsets scale per axis and the rotation stays bit for bit
      {Make({1, 2, 3}, Quaternion::identity, {2, 3, 4}), Make({1, 1, 1}, Quaternion::identity, {5, 6, 7}), {3, 5, 7},
       Quaternion::identity, {10, 18, 28}},
      // 90° about z with a non-uniform scale: the offset is stretched first, then turned
      {Make({0, 0, 0}, turn, {2, 1, 1}), Make({1, 0, 0}, Quaternion::identity, {1, 1, 1}), {0, 2, 0}, turn, {2, 1, 1}},
      // (0, 0, 0, -1) is not identity: same position, negated child rotation
      {Make({0, 0, 0}, Quaternion(0, 0, 0, -1), {1, 1, 1}), Make({1, 2, 3}, turn, {1, 1, 1}), {1, 2, 3},
       Quaternion(0, 0, -h, -h), {1, 1, 1}},
      // an unnormalised child rotation multiplies the parent's four components
      {Make({0, 0, 0}, turn, {1, 1, 1}), Make({0, 0, 0}, Quaternion(0, 0, 0, 2), {1, 1, 1}), {0, 0, 0},
       Quaternion(0, 0, 2 * h, 2 * h), {1, 1, 1}},
  };
  for (const auto& c : cases) {
    Shift mul = c.parent;
    mul.Mul(c.child);
    ExpectNear(mul.pos, c.pos);
    EXPECT_NEAR(mul.rot.x, c.rotMul.x, 1e-6f);
    EXPECT_NEAR(mul.rot.y, c.rotMul.y, 1e-6f);
    EXPECT_NEAR(mul.rot.z, c.rotMul.z, 1e-6f);
    EXPECT_NEAR(mul.rot.w, c.rotMul.w, 1e-6f);
    ExpectNear(mul.scale, c.scale);

    Shift left = c.child;
    left.MulLeft(c.parent);
    ExpectNear(left.pos, c.pos);
    const Quaternion want = Shift::Product(c.parent.rot, c.child.rot);
    // An identity parent must leave the child's rotation untouched to the bit, hence memcmp and
    // not a tolerance. The other cases turn about z alone, so z and w carry the result.
    if (Shift::IsIdentity(c.parent.rot)) {
      EXPECT_EQ(std::memcmp(&left.rot, &c.child.rot, sizeof(Quaternion)), 0);
    } else {
      EXPECT_NEAR(left.rot.z, want.z, 1e-6f);
      EXPECT_NEAR(left.rot.w, want.w, 1e-6f);
    }
    ExpectNear(left.scale, c.scale);
  }
}

TEST(ShiftTest, UniformScalesAgreeWithTheMatrixProduct) {
  // Both scales are uniform because a non-uniform parent scale over a turned child gives a sheared
  // matrix, which position, rotation and scale cannot express.
  const Shift a = Make({1, -2, 3}, Quaternion::Euler(10, 40, -20), {2, 2, 2});
  const Shift b = Make({0.5f, 4, -1}, Quaternion::Euler(-30, 5, 60), {1.5f, 1.5f, 1.5f});
  Shift ab = a;
  ab.Mul(b);
  const engine::Matrix4x4 m = a.GetMatrix() * b.GetMatrix();
  const Vector3 p(0.3f, -0.7f, 1.1f);
  ExpectNear(ab.GetMatrix().MultiplyPoint3x4(p), m.MultiplyPoint3x4(p));
}

TEST(ShiftTest, MatrixHoldsTranslationAndAZeroShiftHasNoAxes) {
  const engine::Matrix4x4 m = Make({1, 2, 3}, Quaternion::identity, {1, 1, 1}).GetMatrix();
  EXPECT_EQ(m.m03, 1.0f);
  EXPECT_EQ(m.m13, 2.0f);
  EXPECT_EQ(m.m23, 3.0f);
  EXPECT_EQ(m.m30, 0.0f);
  EXPECT_EQ(m.m33, 1.0f);
  const Shift zero{};  // all 40 bytes zero: zero quaternion, zero scale
  const engine::Matrix4x4 z = zero.GetMatrix();
  EXPECT_EQ(z.m00, 0.0f);
  EXPECT_EQ(z.m11, 0.0f);
  EXPECT_EQ(z.m22, 0.0f);
  EXPECT_EQ(z.m01, 0.0f);
}

}  // namespace
