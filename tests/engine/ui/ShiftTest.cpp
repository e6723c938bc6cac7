/*
 * Checks that position, rotation and scale compose the same way through operator*, Mul and
 * MulLeft. Random transforms compare the three routes with each other and with mapping points, and
 * fixed cases pin down the axis direction, the rotation order and bit-exact behaviour. In each
 * route the left operand is the parent: l * r, l.Mul(r) and r.MulLeft(l) must give the same
 * result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/ui/Shift.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using morvane::Render::Shift;

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectNear(const Shift& a, const Shift& b, float tol = 1e-4f) {
  ExpectNear(a.Position, b.Position, tol);
  ExpectNear(a.Scale, b.Scale, tol);
  // Compares components, so q and -q count as different although they describe the same rotation.
  // The composing routes therefore have to agree on sign as well.
  EXPECT_NEAR(a.Rotation.x, b.Rotation.x, tol);
  EXPECT_NEAR(a.Rotation.y, b.Rotation.y, tol);
  EXPECT_NEAR(a.Rotation.z, b.Rotation.z, tol);
  EXPECT_NEAR(a.Rotation.w, b.Rotation.w, tol);
}

// Scales may be negative or close to zero, so mirrored and nearly flat transforms are covered too.
Shift RandomShift(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-3.0f, 3.0f), angle(-180.0f, 180.0f);
  Shift s;
  s.Position = {d(rng), d(rng), d(rng)};
  s.Scale = {d(rng), d(rng), d(rng)};
  s.Rotation = Quaternion::Euler(angle(rng), angle(rng), angle(rng));
  return s;
}

// The three ways of composing must agree, and agree with applying the transforms one by one.
TEST(ShiftTest, OperatorMulAndMulLeftAgreeOnRandomValues) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    Shift l = RandomShift(rng), r = RandomShift(rng);
    Shift product = l * r;
    Shift viaMul = l;
    viaMul.Mul(r);
    Shift viaMulLeft = r;
    viaMulLeft.MulLeft(l);
    ExpectNear(viaMul, product);
    ExpectNear(viaMulLeft, product);
    Vector3 p{0.5f, -1.25f, 2.0f};
    ExpectNear(product.GetMatrix().MultiplyPoint(p), product.MultiplyPoint(p), 1e-3f);
    // With a uniform parent scale the composition is exactly "child, then parent".
    Shift uniform = l;
    // A non-uniform parent scale over a rotated child produces shear, which one scale vector
    // cannot hold. A uniform scale commutes with rotation, so here the point-by-point result must
    // match.
    uniform.Scale = {l.Scale.x, l.Scale.x, l.Scale.x};
    ExpectNear((uniform * r).MultiplyPoint(p), uniform.MultiplyPoint(r.MultiplyPoint(p)), 1e-3f);
  }
}

TEST(ShiftTest, IdentityIsNeutralOnBothSides) {
  std::mt19937 rng(11);
  for (int i = 0; i < 50; ++i) {
    Shift x = RandomShift(rng);
    ExpectNear(Shift::identity * x, x);
    ExpectNear(x * Shift::identity, x);
    Shift a = x;
    a.Mul(Shift::identity);
    // Compares raw bytes, which is stricter than a tolerance: even a rounding in the last bit or a
    // changed sign of zero fails.
    EXPECT_EQ(0, std::memcmp(&a, &x, sizeof x)) << "identity on the right must not touch a single bit";
    Shift b = x;
    b.MulLeft(Shift::identity);
    ExpectNear(b, x);
  }
  Shift reset = RandomShift(rng);
  reset.Identity();
  EXPECT_EQ(0, std::memcmp(&reset, &Shift::identity, sizeof reset));
  ExpectNear(Shift::identity.MultiplyPoint({1, 2, 3}), {1, 2, 3});
}

TEST(ShiftTest, QuarterTurnAboutYMapsXToMinusZ) {
  Shift l;
  l.Position = {10, 0, 0};
  l.Scale = {2, 1, 1};
  l.Rotation = Quaternion::Euler(0, 90, 0);
  Shift r;
  r.Position = {1, 0, 0};
  // The child position (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and then moved by
  // (10, 0, 0), giving (10, 0, -2).
  Vector3 expected{10, 0, -2};
  ExpectNear((l * r).Position, expected);
  Shift a = l;
  a.Mul(r);
  ExpectNear(a.Position, expected);
  Shift b = r;
  b.MulLeft(l);
  ExpectNear(b.Position, expected);
}

TEST(ShiftTest, RotationsComposeParentFirst) {
  Shift l, r;
  l.Rotation = Quaternion::Euler(90, 0, 0);
  r.Rotation = Quaternion::Euler(0, 0, 90);
  Quaternion parentFirst = l.Rotation * r.Rotation;
  Quaternion childFirst = r.Rotation * l.Rotation;
  // First makes sure the two orders really differ for these angles; otherwise the checks below
  // would pass with either order.
  ASSERT_GT(std::abs(parentFirst.x - childFirst.x) + std::abs(parentFirst.y - childFirst.y) +
                std::abs(parentFirst.z - childFirst.z),
            0.1f);
  Shift a = l;
  a.Mul(r);
  Shift b = r;
  b.MulLeft(l);
  for (const Shift& s : {l * r, a, b}) {
    EXPECT_NEAR(s.Rotation.x, parentFirst.x, 1e-6f);
    EXPECT_NEAR(s.Rotation.y, parentFirst.y, 1e-6f);
    EXPECT_NEAR(s.Rotation.z, parentFirst.z, 1e-6f);
    EXPECT_NEAR(s.Rotation.w, parentFirst.w, 1e-6f);
  }
}

TEST(ShiftTest, RightScaleOfExactlyOneLeavesLeftBitIdentical) {
  Shift l;
  l.Scale = {0.1f, 1.0f / 3.0f, 7.7f};
  Shift r;
  // Only y is scaled: 1/3 * 2 = 2/3. The x and z factors are exactly one, and neither 0.1 nor 7.7
  // has an exact float form, so a detour through other arithmetic could show in the bits.
  r.Scale = {1.0f, 2.0f, 1.0f};
  Shift a = l;
  a.Mul(r);
  EXPECT_EQ(0, std::memcmp(&a.Scale.x, &l.Scale.x, sizeof(float)));
  EXPECT_EQ(0, std::memcmp(&a.Scale.z, &l.Scale.z, sizeof(float)));
  EXPECT_FLOAT_EQ(a.Scale.y, 2.0f / 3.0f);
}

}  // namespace
