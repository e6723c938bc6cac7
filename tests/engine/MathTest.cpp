/*
 * Pins down the conventions of the math types so that code and stored data built on them keep
 * agreeing. Directions are left-handed with forward on +z, Euler angles turn about z, then x, then
 * y, matrices are stored by column and multiply column vectors, and a camera looks down -z in view
 * space. Tables of cases feed the parametrised tests, whose bodies often check one input along
 * several routes, such as quaternion, matrix and inverse. Floats are compared with a tolerance, by
 * the helpers below or by the types' own approximate equality.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "engine/math/Math.h"

namespace {

using engine::Bounds;
using engine::Color;
using engine::Color32;
using engine::GeometryUtility;
using engine::Matrix4x4;
using engine::Plane;
using engine::Quaternion;
using engine::Ray;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Binary readers copy raw records into these types, so the field offsets are part of the contract.
static_assert(offsetof(Quaternion, x) == 0 && offsetof(Quaternion, w) == 12);
// The offset is 4 bytes times (row plus 4 times column): m10 is element 1 at byte 4, m01 is
// element 4 at byte 16, and m33 is element 15 at byte 60.
static_assert(offsetof(Matrix4x4, m10) == 4 && offsetof(Matrix4x4, m01) == 16 && offsetof(Matrix4x4, m03) == 48 &&
              offsetof(Matrix4x4, m33) == 60);
static_assert(offsetof(Bounds, extents) == 12 && offsetof(Plane, distance) == 12 && offsetof(Rect, height) == 12);
static_assert(offsetof(Color32, a) == 3 && offsetof(Color, a) == 12);

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Measures the angle between the two instead of comparing components, since one rotation has two
// quaternions of opposite sign.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float degrees = 0.01f) {
  EXPECT_LT(Quaternion::Angle(a, b), degrees) << a << " vs " << b;
}

void ExpectIdentity(const Matrix4x4& m, float tolerance = 1e-4f) {
  for (std::size_t r = 0; r < 4; ++r)
    for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, tolerance) << r << "," << c;
}

// ---- rotations ----

struct RotationCase {
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

class EulerRotates : public ::testing::TestWithParam<RotationCase> {};

TEST_P(EulerRotates, VectorLandsWhereTheEngineConventionPutsIt) {
  const RotationCase& c = GetParam();
  ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
  // The matrix form rotates the same way.
  ExpectNear(Matrix4x4::Rotate(Quaternion::Euler(c.euler)).MultiplyVector(c.input), c.expected);
}

// With {90, 0, 90}, z takes right to up and x then takes up to forward. With {90, 90, 0}, x leaves
// right where it is and y takes it to back. Swapping the order of the two turns would give up in
// both cases, so these rows fix the order.
INSTANTIATE_TEST_SUITE_P(
    Known, EulerRotates,
    ::testing::Values(RotationCase{{0, 90, 0}, Vector3::forward, Vector3::right},
                      RotationCase{{90, 0, 0}, Vector3::forward, Vector3::down},
                      RotationCase{{0, 0, 90}, Vector3::right, Vector3::up},
                      RotationCase{{0, -90, 0}, Vector3::forward, Vector3::left},
                      RotationCase{{0, 180, 0}, Vector3::forward, Vector3::back},
                      RotationCase{{-90, 0, 0}, Vector3::forward, Vector3::up},
                      // Order: z first, then x, then y.
                      RotationCase{{90, 90, 0}, Vector3::right, Vector3::back},
                      RotationCase{{90, 0, 90}, Vector3::right, Vector3::forward},
                      RotationCase{{0, 90, 90}, Vector3::right, Vector3::up}));

TEST(Quaternion, EulerIsYThenXThenZComposition) {
  // In a quaternion product the right factor turns the vector first, so the z turn written last is
  // the one applied first.
  Quaternion composed = Quaternion::AngleAxis(40, Vector3::up) * Quaternion::AngleAxis(25, Vector3::right) *
                        Quaternion::AngleAxis(-70, Vector3::forward);
  ExpectSameRotation(Quaternion::Euler(25, 40, -70), composed, 1e-3f);
}

struct EulerCase {
  Vector3 in;
  Vector3 out;  // what eulerAngles reports
};

class EulerRoundTrip : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, AnglesComeBackInZeroTo360) {
  const EulerCase& c = GetParam();
  Quaternion q = Quaternion::Euler(c.in);
  Vector3 e = q.eulerAngles();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GE(e[i], 0.0f);
    EXPECT_LT(e[i], 360.0f);
    // The distance is taken around the circle: 359.999 against an expected 0 differs by 0.001 and
    // not by almost 360.
    float diff = std::fabs(e[i] - c.out[i]);
    EXPECT_LT(std::fmin(diff, 360.0f - diff), 0.01f) << "component " << i << " = " << e[i];
  }
  // Several triples can name one rotation, so the reported angles are also turned back into a
  // quaternion and compared as a rotation.
  ExpectSameRotation(Quaternion::Euler(e), q);
}

// At 90 on x the y and z turns share an axis, so only their combination is left: {90, 50, 20}
// gives 50 - 20 = 30 on y, and {-90, 50, 20} gives 50 + 20 = 70, with z reported as 0. Negative
// angles come back with 360 added, so -30 becomes 330.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{0, 90, 0}, {0, 90, 0}},
                                           EulerCase{{10, 20, 30}, {10, 20, 30}},
                                           EulerCase{{-30, 0, 0}, {330, 0, 0}},
                                           EulerCase{{45, -120, 200}, {45, 240, 200}},
                                           EulerCase{{89, 359, 1}, {89, 359, 1}},
                                           EulerCase{{-89.5f, 10, 350}, {270.5f, 10, 350}},
                                           // Past 90 on x the same rotation is reported the other way round.
                                           EulerCase{{100, 0, 0}, {80, 180, 180}},
                                           // Gimbal lock: z folds into y.
                                           EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{90, 50, 20}, {90, 30, 0}},
                                           EulerCase{{-90, 50, 20}, {270, 70, 0}}));

struct LookCase {
  Vector3 forward;
  Vector3 up;
};

class LookRotation : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookRotation, ForwardFacesTheDirectionAndUpStaysUp) {
  const LookCase& c = GetParam();
  Quaternion q = Quaternion::LookRotation(c.forward, c.up);
  EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  ExpectNear(q * Vector3::forward, c.forward.normalized());
  Vector3 up = q * Vector3::up;
  EXPECT_NEAR(Vector3::Dot(up, c.forward.normalized()), 0.0f, 1e-4f);
  // The up vector is only a hint and is reduced to its part at right angles to forward. If the two
  // are parallel nothing is left, normalising gives zero, and the comparison is skipped.
  Vector3 wantedUp = Vector3::ProjectOnPlane(c.up, c.forward).normalized();
  if (wantedUp.sqrMagnitude() > 0.0f) ExpectNear(up, wantedUp);
  // The result is a proper, left-handed frame: right = up x forward.
  ExpectNear(q * Vector3::right, Vector3::Cross(up, q * Vector3::forward));
}

INSTANTIATE_TEST_SUITE_P(Directions, LookRotation,
                         ::testing::Values(LookCase{Vector3::forward, Vector3::up}, LookCase{Vector3::right, Vector3::up},
                                           LookCase{{1, 2, 3}, Vector3::up}, LookCase{{0, -1, 1}, Vector3::up},
                                           LookCase{{-3, 0.5f, -2}, {0.2f, 1, 0.1f}},
                                           LookCase{Vector3::forward, Vector3::right},
                                           // Up parallel to forward: any frame that faces forward.
                                           LookCase{Vector3::down, Vector3::up}, LookCase{Vector3::up, Vector3::up}));

TEST(Quaternion, LookRotationKnownValuesAndZeroForward) {
  ExpectSameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0));
  ExpectSameRotation(Quaternion::LookRotation(Vector3::down, Vector3::forward), Quaternion::Euler(90, 0, 0));
  // A zero vector has no direction, so identity is the agreed answer.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
}

TEST(Quaternion, AngleAxisInverseAndAngle) {
  Quaternion q = Quaternion::AngleAxis(90, Vector3::up);
  ExpectSameRotation(q, Quaternion::Euler(0, 90, 0));
  ExpectSameRotation(Quaternion::Inverse(q) * q, Quaternion::identity);
  ExpectNear(Quaternion::Inverse(q) * (q * Vector3(1, 2, 3)), {1, 2, 3});
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), 90.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0, 30), Quaternion::Euler(0, 0, -50)), 80.0f, 1e-3f);
  EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero), Quaternion::identity);

  float angle = 0;
  Vector3 axis;
  Quaternion::AngleAxis(72, Vector3(1, 1, 0)).ToAngleAxis(angle, axis);
  EXPECT_NEAR(angle, 72.0f, 1e-3f);
  ExpectNear(axis, Vector3(1, 1, 0).normalized());
}

TEST(Quaternion, EqualityIsApproximateAndNegationDiffers) {
  Quaternion q = Quaternion::Euler(10, 20, 30);
  // Changing one component by 1e-5 stays within the tolerance, but a single degree does not: there
  // the dot product is cos(0.5 degrees), about 0.99996. The negated quaternion turns vectors the
  // same way and still counts as different.
  EXPECT_EQ(q, Quaternion(q.x + 1e-5f, q.y, q.z, q.w).normalized());
  EXPECT_NE(q, Quaternion(-q.x, -q.y, -q.z, -q.w));
  EXPECT_NE(q, Quaternion::Euler(10, 21, 30));
}

TEST(Quaternion, InterpolationFollowsTheShorterArc) {
  Quaternion a = Quaternion::identity;
  Quaternion b = Quaternion::Euler(0, 90, 0);
  // The same rotation as b with the opposite sign. Without a sign check, the halfway point towards
  // it would lie on the long arc, at -135 degrees about y instead of 45.
  Quaternion negB(-b.x, -b.y, -b.z, -b.w);
  for (const Quaternion& target : {b, negB}) {
    ExpectSameRotation(Quaternion::Slerp(a, target, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(Quaternion::Lerp(a, target, 0.5f), Quaternion::Euler(0, 45, 0));
  }
  ExpectSameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0));
  ExpectSameRotation(Quaternion::Slerp(a, b, 7.0f), b);  // clamped
  // Twice the 90 degrees of b, where the clamped form stops at b even for a factor of 7.
  ExpectSameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0));
  ExpectSameRotation(Quaternion::RotateTowards(a, b, 30.0f), Quaternion::Euler(0, 30, 0));
  ExpectSameRotation(Quaternion::RotateTowards(a, b, 500.0f), b);
}

TEST(Quaternion, FromToRotationIncludingOppositeDirections) {
  struct Case {
    Vector3 from, to;
  };
  // Opposite directions have a zero cross product, so the inputs give no axis and one must be
  // chosen. The last pair is opposite and also not of unit length.
  for (const Case& c : std::vector<Case>{{Vector3::forward, Vector3::right},
                                         {{1, 2, 3}, {-2, 0.5f, 1}},
                                         {Vector3::up, Vector3::up},
                                         {Vector3::forward, Vector3::back},
                                         {Vector3::right, Vector3::left},
                                         {{0, 0.3f, 0}, {0, -5, 0}}}) {
    ExpectNear(Quaternion::FromToRotation(c.from, c.to) * c.from.normalized(), c.to.normalized());
  }
}

TEST(Quaternion, NormalizeOfZeroGivesIdentity) {
  EXPECT_EQ(Quaternion().normalized(), Quaternion::identity);
  // The length of 2 is divided out and leaves w = 1. All zeros cannot be scaled that way and get
  // identity as a fixed answer.
  EXPECT_EQ(Quaternion(0, 0, 0, 2).normalized(), Quaternion::identity);
  EXPECT_EQ(Quaternion().w, 0.0f);  // default is all zero, not identity
  EXPECT_NE(Quaternion(), Quaternion());  // and, by the dot test, equal to nothing
}

// ---- vectors ----

TEST(Vector3, BasicsFollowTheLeftHandedConvention) {
  // Swapping the factors flips the sign, so this pair fixes the handedness: up x forward is right.
  ExpectNear(Vector3::Cross(Vector3::up, Vector3::forward), Vector3::right);
  ExpectNear(Vector3::Cross(Vector3::forward, Vector3::up), Vector3::left);
  EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5.0f);
  ExpectNear(Vector3(0, 0, 7).normalized(), Vector3::forward);
  EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);  // too short to have a direction
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 0.25f), {2.5f, 5, 7.5f});
  ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 20, 30}, 2.0f), {10, 20, 30});
  EXPECT_NEAR(Vector3::Angle(Vector3::forward, Vector3::right), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward, Vector3::right, Vector3::up), 90.0f, 1e-4f);
  EXPECT_THROW((void)Vector3()[3], std::out_of_range);
}

TEST(Vector3, MoveTowardsNeverOvershoots) {
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 30), {10, 0, 0});
  // Start and target coincide, so there is no direction to move in and no length to divide by.
  ExpectNear(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 1), {1, 1, 1});
  // The distance is 5, so a step of 2.5 covers half of it.
  ExpectNear(Vector3::MoveTowards({0, 0, 0}, {0, 3, 4}, 2.5f), {0, 1.5f, 2});
}

TEST(Vector3, EqualityUsesSquaredDistanceTolerance) {
  // The limit lies between the two offsets: 5e-6 still counts as equal and 2e-5 does not.
  EXPECT_EQ(Vector3(1, 2, 3), Vector3(1 + 5e-6f, 2, 3));
  EXPECT_NE(Vector3(1, 2, 3), Vector3(1 + 2e-5f, 2, 3));
  EXPECT_EQ(Vector2(1, 2), Vector2(1, 2 + 5e-6f));
  EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.001f));
}

TEST(VectorInt, RoundingAndSaturation) {
  // Floor goes down for negatives too, so -0.5 gives -1, where a cast would give 0.
  EXPECT_EQ(engine::Vector3Int::FloorToInt({-0.5f, 1.5f, 2.99f}), engine::Vector3Int(-1, 1, 2));
  EXPECT_EQ(engine::Vector2Int::RoundToInt({2.5f, 3.5f}), engine::Vector2Int(2, 4));  // halves to even
  // A value beyond the range of int ends at the largest int and NaN becomes 0; a plain cast of
  // either would be undefined behaviour.
  EXPECT_EQ(engine::Vector2Int::FloorToInt({1e20f, std::numeric_limits<float>::quiet_NaN()}),
            engine::Vector2Int(std::numeric_limits<int>::max(), 0));
}

// ---- matrices ----

TEST(Matrix4x4, StorageIsColumnMajorAsBlobsStoreIt) {
  float raw[16];
  for (int i = 0; i < 16; ++i) raw[i] = static_cast<float>(i);
  Matrix4x4 m;
  // Each element now holds its own storage index, so the expected values read as row plus 4 times
  // column: m23 is 2 + 4 * 3 = 14.
  std::memcpy(&m, raw, sizeof raw);
  EXPECT_EQ(m.m00, 0.0f);
  EXPECT_EQ(m.m10, 1.0f);
  EXPECT_EQ(m[1], m.m10);
  EXPECT_EQ(m.m01, 4.0f);
  EXPECT_EQ(m(0, 3), 12.0f);
  EXPECT_EQ(m(3, 0), 3.0f);
  EXPECT_EQ(m.m23, 14.0f);
  EXPECT_EQ(m.GetColumn(1), Vector4(4, 5, 6, 7));
  EXPECT_EQ(m.GetRow(1), Vector4(1, 5, 9, 13));
  EXPECT_EQ(m.transpose().GetRow(1), Vector4(4, 5, 6, 7));
  m.SetColumn(2, {-1, -2, -3, -4});
  EXPECT_EQ(m.m02, -1.0f);
  EXPECT_EQ(m.m32, -4.0f);
  // Also overwrites m32, which is why that one is checked before this call.
  m.SetRow(3, {9, 9, 9, 9});
  EXPECT_EQ(m.m30, 9.0f);
  EXPECT_EQ(m.m33, 9.0f);
  EXPECT_THROW((void)m(4, 0), std::out_of_range);
  EXPECT_THROW((void)m[16], std::out_of_range);
  // The translation of a TRS matrix sits in the last column, stored at elements 12..14.
  Matrix4x4 t = Matrix4x4::Translate({7, 8, 9});
  EXPECT_EQ(t[12], 7.0f);
  EXPECT_EQ(t[14], 9.0f);
}

struct TrsCase {
  Vector3 position;
  Vector3 euler;
  Vector3 scale;
  Vector3 point;
  Vector3 expected;
};

class TrsMultiplyPoint : public ::testing::TestWithParam<TrsCase> {};

TEST_P(TrsMultiplyPoint, ScalesThenRotatesThenTranslates) {
  const TrsCase& c = GetParam();
  Quaternion q = Quaternion::Euler(c.euler);
  Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
  ExpectNear(m.MultiplyPoint(c.point), c.expected);
  ExpectNear(m.MultiplyPoint3x4(c.point), c.expected);
  // A direction is not moved by the translation, so the position is taken off the expected point.
  ExpectNear(m.MultiplyVector(c.point), c.expected - c.position);
  // Checks the table's own numbers with the quaternion alone, without any matrix.
  ExpectNear(c.expected, c.position + q * Vector3::Scale(c.scale, c.point));
  // Product of the parts equals the combined matrix.
  EXPECT_EQ(Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale), m);
  // The inverse undoes it.
  ExpectNear(m.inverse().MultiplyPoint(c.expected), c.point);
  // Decomposition gives back the parts.
  ExpectNear(m.GetPosition(), c.position);
  ExpectNear(m.lossyScale(), c.scale);
  ExpectSameRotation(m.rotation(), q);
}

// In the third row the scale takes (1, 1, 0) to (1, 2, 0), the 90 degree z turn takes that to (-2,
// 1, 0), and adding (1, 0, 0) gives (-1, 1, 0). Rotating before scaling would end at (0, 2, 0), so
// the uneven scale is what makes the order visible.
INSTANTIATE_TEST_SUITE_P(Cases, TrsMultiplyPoint,
                         ::testing::Values(TrsCase{{1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 2, 3}},
                                           TrsCase{{0, 0, 0}, {0, 90, 0}, {2, 2, 2}, {0, 0, 1}, {2, 0, 0}},
                                           TrsCase{{1, 0, 0}, {0, 0, 90}, {1, 2, 1}, {1, 1, 0}, {-1, 1, 0}},
                                           TrsCase{{0, 5, 0}, {90, 0, 0}, {1, 1, 3}, {0, 0, 1}, {0, 2, 0}},
                                           TrsCase{{-4, 2, 8}, {30, 60, 90}, {0.5f, 3, 2},
                                                   {1, -1, 2},
                                                   Vector3(-4, 2, 8) + Quaternion::Euler(30, 60, 90) * Vector3(0.5f, -3, 4)},
                                           // A mirroring scale comes back on x.
                                           TrsCase{{0, 0, 0}, {0, 45, 0}, {-2, 1, 1}, {1, 0, 0},
                                                   Quaternion::Euler(0, 45, 0) * Vector3(-2, 0, 0)}));

TEST(Matrix4x4, InverseTimesMatrixIsIdentity) {
  // The second TRS has a determinant of only about 6e-6, so an inverse that took small
  // determinants for singular would fail here. The perspective matrix needs a full 4x4 inverse, as
  // its last row is not 0, 0, 0, 1.
  std::vector<Matrix4x4> matrices = {
      Matrix4x4::identity,
      Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3}),
      Matrix4x4::TRS({-100, 0.5f, 42}, Quaternion::Euler(-80, 170, 5), {0.01f, 0.02f, 0.03f}),
      Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000),
      Matrix4x4::Ortho(-5, 5, -3, 3, 0.1f, 100),
      Matrix4x4::WorldToCamera({3, 4, 5}, Quaternion::Euler(20, 40, 0)),
  };
  for (const Matrix4x4& m : matrices) {
    ExpectIdentity(m.inverse() * m);
    ExpectIdentity(m * m.inverse());
  }
  // A singular matrix has no inverse: zero, never infinities.
  EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero);
  EXPECT_EQ(Matrix4x4().inverse(), Matrix4x4::zero);
  EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f);
  EXPECT_TRUE(Matrix4x4::identity.isIdentity());
  EXPECT_FALSE(Matrix4x4::Translate({0, 0, 1}).isIdentity());
}

TEST(Matrix4x4, MultiplyAppliesRightOperandFirst) {
  Matrix4x4 t = Matrix4x4::Translate({10, 0, 0});
  Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
  // Read from right to left: the turn takes (0, 0, 1) to (1, 0, 0) and the shift makes x 11. In
  // the other product the shift comes first and gives (10, 0, 1), which the turn takes to (1, 0,
  // -10).
  ExpectNear((t * r).MultiplyPoint({0, 0, 1}), {11, 0, 0});
  ExpectNear((r * t).MultiplyPoint({0, 0, 1}), {1, 0, -10});
  Vector4 v = (t * r) * Vector4(0, 0, 1, 1);
  EXPECT_EQ(v, Vector4(11, 0, 0, 1));
}

TEST(Matrix4x4, ViewSpaceLooksDownNegativeZ) {
  // Camera at z = -10 looking along +z (identity rotation): the origin is 10 in front.
  Matrix4x4 view = Matrix4x4::WorldToCamera({0, 0, -10}, Quaternion::identity);
  // What lies in front of the camera has a negative z in view space, so a distance of 10 reads as
  // -10.
  ExpectNear(view.MultiplyPoint({0, 0, 0}), {0, 0, -10});
  ExpectNear(view.MultiplyPoint({1, 2, -10}), {1, 2, 0});  // x and y are not flipped
  // Turned to look along +x.
  Matrix4x4 turned = Matrix4x4::WorldToCamera({0, 0, 0}, Quaternion::Euler(0, 90, 0));
  ExpectNear(turned.MultiplyPoint({5, 0, 0}), {0, 0, -5});
  ExpectNear(turned.MultiplyPoint({0, 0, -1}), {1, 0, 0});  // world -z is the camera's right
  ExpectIdentity(Matrix4x4::CameraToWorld({1, 2, 3}, Quaternion::Euler(10, 20, 30)) *
                 Matrix4x4::WorldToCamera({1, 2, 3}, Quaternion::Euler(10, 20, 30)));
  // The same as flipping z after inverting the camera's own transform.
  Matrix4x4 expected = Matrix4x4::Scale({1, 1, -1}) *
                       Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), Vector3::one).inverse();
  EXPECT_EQ(Matrix4x4::WorldToCamera({1, 2, 3}, Quaternion::Euler(10, 20, 30)), expected);
}

TEST(Matrix4x4, PerspectiveAndOrthoMapTheFrustumToClipSpace) {
  // A 90 degree vertical angle gives a half height of tan(45 degrees) = 1 at the near distance of
  // 1, and the aspect of 2 makes the half width 2. That is the corner (2, 1, -1) used below.
  Matrix4x4 p = Matrix4x4::Perspective(90, 2.0f, 1, 100);
  ExpectNear(p.MultiplyPoint({0, 0, -1}), {0, 0, -1});
  ExpectNear(p.MultiplyPoint({0, 0, -100}), {0, 0, 1});
  ExpectNear(p.MultiplyPoint({2, 1, -1}), {1, 1, -1});  // the corner of the near plane
  // The last row copies -z into w, so MultiplyPoint ends up dividing by the distance in front of
  // the camera.
  EXPECT_FLOAT_EQ(p.m32, -1.0f);
  EXPECT_FLOAT_EQ(p.m33, 0.0f);

  // Depth from near 1 to far 11 maps onto -1 to 1, and x and y keep their scale at both ends.
  Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 1, 11);
  ExpectNear(o.MultiplyPoint({4, 2, -1}), {1, 1, -1});
  ExpectNear(o.MultiplyPoint({-4, -2, -11}), {-1, -1, 1});

  // The half sizes 2 and 1 worked out above, given as edges, must lead to the same matrix.
  Matrix4x4 f = Matrix4x4::Frustum(-2, 2, -1, 1, 1, 100);
  EXPECT_EQ(f, p);
}

TEST(Matrix4x4, LookAtPlacesAnObjectFacingTheTarget) {
  // The offset is (3, 0, 4), of length 5, so the point 5 ahead of the object is the target itself.
  Vector3 from(1, 2, 3), to(4, 2, 7);
  Matrix4x4 m = Matrix4x4::LookAt(from, to, Vector3::up);
  ExpectNear(m.MultiplyPoint({0, 0, 0}), from);
  ExpectNear(m.MultiplyPoint({0, 0, 5}), to);
  ExpectNear(m.MultiplyVector(Vector3::up), Vector3::up);
}

// ---- bounds, planes, frustum ----

struct BoundsCase {
  Bounds a;
  Bounds b;
  bool intersects;
};

class BoundsIntersect : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsIntersect, IsSymmetricAndInclusive) {
  const BoundsCase& c = GetParam();
  EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
  EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
}

// The second argument is the full size, so the first box reaches from -1 to 1 on each axis. A box
// at 2 starts at x = 1 and touches it, while one at 2.01 leaves a gap of 0.01. In the sixth row x
// and y touch but z does not, and one separate axis is enough to rule out an overlap.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsIntersect,
    ::testing::Values(BoundsCase{Bounds({0, 0, 0}, {2, 2, 2}), Bounds({1, 1, 1}, {2, 2, 2}), true},
                      BoundsCase{Bounds({0, 0, 0}, {2, 2, 2}), Bounds({2, 0, 0}, {2, 2, 2}), true},  // touching faces
                      BoundsCase{Bounds({0, 0, 0}, {2, 2, 2}), Bounds({2.01f, 0, 0}, {2, 2, 2}), false},
                      BoundsCase{Bounds({0, 0, 0}, {2, 2, 2}), Bounds({0, 0, 5}, {2, 2, 2}), false},
                      BoundsCase{Bounds({0, 0, 0}, {10, 10, 10}), Bounds({1, 1, 1}, {1, 1, 1}), true},  // inside
                      BoundsCase{Bounds({0, 0, 0}, {2, 2, 2}), Bounds({1.5f, 1.5f, -3}, {1, 1, 1}), false},
                      BoundsCase{Bounds({0, 0, 0}, {0, 0, 0}), Bounds({0, 0, 0}, {0, 0, 0}), true}));

TEST(Bounds, SizeContainsEncapsulateAndRays) {
  Bounds b({1, 2, 3}, {2, 4, 6});
  ExpectNear(b.extents, {1, 2, 3});
  ExpectNear(b.min(), {0, 0, 0});
  ExpectNear(b.max(), {2, 4, 6});
  EXPECT_TRUE(b.Contains({2, 4, 6}));  // faces count
  EXPECT_TRUE(b.Contains({1, 1, 1}));
  EXPECT_FALSE(b.Contains({2.001f, 1, 1}));

  // Growing moves only the sides that need it: x down to -1 and y up to 5.
  b.Encapsulate(Vector3(-1, 5, 3));
  ExpectNear(b.min(), {-1, 0, 0});
  ExpectNear(b.max(), {2, 5, 6});
  b.Encapsulate(Bounds({10, 0, 0}, {2, 2, 2}));
  ExpectNear(b.max(), {11, 5, 6});
  ExpectNear(b.min(), {-1, -1, -1});
  // The amount is added to the whole size, half of it on each side, so {12, 6, 7} becomes {14, 8,
  // 9}.
  b.Expand(2);
  ExpectNear(b.size(), {14, 8, 9});

  Bounds unit({0, 0, 0}, {2, 2, 2});
  float d = -1;
  // The ray starts at z = -5 and meets the first face at z = -1, a distance of 4. Starting inside,
  // as in the next case, counts as a hit at distance 0.
  EXPECT_TRUE(unit.IntersectRay(Ray({0, 0, -5}, {0, 0, 1}), &d));
  EXPECT_NEAR(d, 4.0f, 1e-5f);
  EXPECT_TRUE(unit.IntersectRay(Ray({0, 0, 0}, {1, 0, 0}), &d));
  EXPECT_EQ(d, 0.0f);
  EXPECT_FALSE(unit.IntersectRay(Ray({0, 0, -5}, {0, 0, -1})));
  EXPECT_FALSE(unit.IntersectRay(Ray({0, 3, -5}, {0, 0, 1})));

  // The result is axis-aligned again, so it has to enclose the turned box: the half diagonal of
  // its 2 by 2 base is sqrt(2), and the height is unchanged.
  Bounds turned = unit.Transformed(Matrix4x4::TRS({5, 0, 0}, Quaternion::Euler(0, 45, 0), {1, 1, 1}));
  ExpectNear(turned.center, {5, 0, 0});
  ExpectNear(turned.extents, {std::sqrt(2.0f), 1, std::sqrt(2.0f)});
}

struct PlaneCase {
  Plane plane;
  Vector3 point;
  float distance;
};

class PlaneDistance : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneDistance, SignedByTheNormalSide) {
  const PlaneCase& c = GetParam();
  EXPECT_NEAR(c.plane.GetDistanceToPoint(c.point), c.distance, 1e-5f);
  EXPECT_EQ(c.plane.GetSide(c.point), c.distance > 0);
  EXPECT_NEAR(c.plane.GetDistanceToPoint(c.plane.ClosestPointOnPlane(c.point)), 0.0f, 1e-5f);
  EXPECT_NEAR(c.plane.flipped().GetDistanceToPoint(c.point), -c.distance, 1e-5f);
}

// In the first row the plane lies at y = 2 and the point at y = 7, which gives 5. In the second
// the normal is brought to length 1 while the given distance of -2 stays as it is. The last two
// rows hold the same three points in another order, which flips the normal and with it the sign.
INSTANTIATE_TEST_SUITE_P(Cases, PlaneDistance,
                         ::testing::Values(PlaneCase{Plane(Vector3::up, Vector3(0, 2, 0)), {5, 7, -3}, 5},
                                           PlaneCase{Plane(Vector3(0, 10, 0), -2.0f), {0, 0, 0}, -2},  // normal normalised
                                           PlaneCase{Plane(Vector3(1, 1, 0), Vector3(1, 1, 0)), {0, 0, 0}, -std::sqrt(2.0f)},
                                           // Winding a, b, c: Cross(b - a, c - a) = (0, 0, 1) * ... here +y.
                                           PlaneCase{Plane(Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0)), {3, 4, 5}, 3},
                                           PlaneCase{Plane(Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 1)), {3, 4, 5}, -3}));

TEST(Plane, RaycastFindsTheCrossing) {
  Plane ground(Vector3::up, Vector3::zero);
  float enter = 0;
  EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 1}), enter));
  // The direction counts as a unit vector, so the answer is the distance travelled, 10 * sqrt(2),
  // and not the factor 10 that fits the direction as written.
  EXPECT_NEAR(enter, 10 * std::sqrt(2.0f), 1e-4f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter));  // behind the origin
  // A miss still sets enter: negative when the crossing lies behind the origin, 0 when the ray is
  // parallel.
  EXPECT_LT(enter, 0.0f);
  EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter));  // parallel
  EXPECT_EQ(enter, 0.0f);
}

TEST(GeometryUtility, FrustumPlanesFromACamera) {
  Matrix4x4 vp = Matrix4x4::Perspective(60, 1, 1, 100) * Matrix4x4::WorldToCamera({0, 0, 0}, Quaternion::identity);
  auto planes = GeometryUtility::CalculateFrustumPlanes(vp);
  // Order left, right, bottom, top, near, far; normals point inwards.
  EXPECT_GT(planes[0].normal.x, 0.0f);
  EXPECT_LT(planes[1].normal.x, 0.0f);
  EXPECT_GT(planes[2].normal.y, 0.0f);
  EXPECT_LT(planes[3].normal.y, 0.0f);
  ExpectNear(planes[4].normal, Vector3::forward);
  // The distance grows inwards: it is z - 1 for the near plane and 100 - z for the far one.
  EXPECT_NEAR(planes[4].distance, -1.0f, 1e-4f);
  ExpectNear(planes[5].normal, Vector3::back);
  EXPECT_NEAR(planes[5].distance, 100.0f, 1e-3f);
  for (const Plane& p : planes) EXPECT_GT(p.GetDistanceToPoint({0, 0, 10}), 0.0f);

  struct Case {
    Bounds box;
    bool visible;
  };
  // At z = 10 the half width is 10 * tan(30 degrees), about 5.77. The box at 6.5 starts at 5.5 and
  // so is still partly in view, while the box at 30 starts at 29.
  for (const Case& c : std::vector<Case>{{Bounds({0, 0, 10}, {1, 1, 1}), true},
                                         {Bounds({0, 0, -10}, {1, 1, 1}), false},  // behind
                                         {Bounds({0, 0, 150}, {1, 1, 1}), false},  // beyond far
                                         {Bounds({0, 0, 99.5f}, {4, 4, 4}), true},  // straddles far
                                         {Bounds({30, 0, 10}, {2, 2, 2}), false},   // off to the right
                                         {Bounds({6.5f, 0, 10}, {2, 2, 2}), true}}) {  // straddles right
    EXPECT_EQ(GeometryUtility::TestPlanesAABB(planes, c.box), c.visible) << c.box.center.x << " " << c.box.center.z;
  }
}

// ---- colours and rects ----

struct Color32Case {
  float channel;
  std::uint8_t byte;
};

class ColorToColor32 : public ::testing::TestWithParam<Color32Case> {};

TEST_P(ColorToColor32, ClampsAndRounds) {
  const Color32Case& c = GetParam();
  Color32 b(Color(c.channel, 0, 1, c.channel));
  EXPECT_EQ(b.r, c.byte);
  EXPECT_EQ(b.a, c.byte);
  EXPECT_EQ(b.b, 255);
}

// The channel is multiplied by 255 and rounded to the nearest byte: 0.5 gives 127.5 and then 128,
// 0.25 gives 63.75 and then 64. Values outside 0 to 1 are held at the ends, and NaN becomes 0.
INSTANTIATE_TEST_SUITE_P(Channels, ColorToColor32,
                         ::testing::Values(Color32Case{0, 0}, Color32Case{1, 255}, Color32Case{0.5f, 128},
                                           Color32Case{0.25f, 64}, Color32Case{0.2f, 51}, Color32Case{0.999f, 255},
                                           Color32Case{0.001f, 0}, Color32Case{1.5f, 255}, Color32Case{-3, 0},
                                           Color32Case{std::numeric_limits<float>::quiet_NaN(), 0}));

TEST(Color, Color32BackToFloatAndLerp) {
  Color c = Color32(255, 0, 51, 128);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.b, 0.2f);
  EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
  for (int v = 0; v < 256; ++v) {  // every byte survives the round trip
    auto byte = static_cast<std::uint8_t>(v);
    EXPECT_EQ(Color32(Color(Color32(byte, byte, byte, byte))), Color32(byte, byte, byte, byte));
  }
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(Color::Lerp(Color::black, Color::white, 3), Color::white);
  // Cuts off instead of rounding: half of 255 is 127.5 and gives 127, unlike the conversion from
  // Color, which gives 128.
  EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 100, 10, 255), 0.5f), Color32(127, 50, 5, 127));
  // Going past the end gives 400, which stops at 255 instead of wrapping round in a byte.
  EXPECT_EQ(Color32::LerpUnclamped(Color32(0, 0, 0, 0), Color32(200, 200, 200, 200), 2), Color32(255, 255, 255, 255));
  EXPECT_EQ(Color(1, 0.5f, 0), Color(1, 0.5f, 0, 1));  // three channels: opaque
}

TEST(Color, GammaAndLinearAreInverse) {
  EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f, 0.5f).linear().r, 0.214041f, 1e-5f);
  // Only the colour channels follow the curve; alpha stays as it is.
  EXPECT_FLOAT_EQ(Color(0.5f, 0.5f, 0.5f, 0.5f).linear().a, 0.5f);
  EXPECT_NEAR(Color(0.214041f, 0, 0, 1).gamma().r, 0.5f, 1e-5f);
  // 0.01 and 0.04 lie on the short straight part of the sRGB curve, which ends near 0.04045, and
  // the values from 0.3 up lie on the power part, so both branches are checked in both directions.
  for (float v : {0.0f, 0.01f, 0.04f, 0.3f, 0.7f, 1.0f}) {
    EXPECT_NEAR(Color(v, v, v, 1).linear().gamma().g, v, 1e-5f);
  }
  float h = 0, s = 0, v = 0;
  Color::RGBToHSV(Color(0.2f, 0.8f, 0.4f), h, s, v);
  EXPECT_EQ(Color::HSVToRGB(h, s, v), Color(0.2f, 0.8f, 0.4f));
}

TEST(Rect, ContainsIncludesMinimumEdgesOnly) {
  Rect r(10, 20, 30, 40);
  // The far edge is position plus size, so x runs from 10 to 40 and y from 20 to 60. Because the
  // far edges are left out, a point on the border of two adjoining rects belongs to one of them
  // only.
  EXPECT_FLOAT_EQ(r.xMax(), 40.0f);
  EXPECT_FLOAT_EQ(r.yMax(), 60.0f);
  EXPECT_EQ(r.center(), Vector2(25, 40));
  EXPECT_TRUE(r.Contains({10, 20}));
  EXPECT_FALSE(r.Contains({40, 30}));
  EXPECT_FALSE(r.Contains({20, 60}));
  EXPECT_TRUE(r.Overlaps(Rect(39, 59, 5, 5)));
  EXPECT_FALSE(r.Overlaps(Rect(40, 20, 5, 5)));  // sharing an edge is no overlap
  // Takes two corners, so the size becomes 4 - 1 = 3 by 6 - 2 = 4.
  EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
}

TEST(MathFormat, TextIsShortAndLocaleIndependent) {
  auto text = [](const auto& v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  EXPECT_EQ(text(Vector3(1, 2.5f, -3)), "(1, 2.5, -3)");
  EXPECT_EQ(text(Quaternion::identity), "(0, 0, 0, 1)");
  EXPECT_EQ(text(Color(1, 0.5f, 0, 1)), "RGBA(1, 0.5, 0, 1)");
  EXPECT_EQ(text(Color32(255, 0, 7, 1)), "RGBA(255, 0, 7, 1)");
  // The text goes row by row although storage goes by column, so the translation 1, 2, 3 ends the
  // first three rows. No line break follows the last row.
  EXPECT_EQ(text(Matrix4x4::Translate({1, 2, 3})), "1\t0\t0\t1\n0\t1\t0\t2\n0\t0\t1\t3\n0\t0\t0\t1");
}

}  // namespace
