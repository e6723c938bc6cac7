/*
 * Builds unit quaternions from Euler angles, axis and angle, direction pairs or matrix columns,
 * reads angles back out, and blends between rotations. LookRotation turns its directions into
 * orthonormal axes for FromRotationColumns, or hands over to FromToRotation when up gives no
 * usable right axis. RotateTowards measures the gap with Angle and turns it into a fraction for
 * SlerpUnclamped. Much of the trigonometry runs in double and is narrowed to float at the end.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// Degrees into [0, 360); rounding that lands on 360 wraps to 0.
float WrapDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its input, so -450 becomes -90 here and then 270.
  if (d < 0.0) d += 360.0;
  float f = static_cast<float>(d);
  if (f >= 360.0f || f == 0.0f) f = 0.0f;  // also turns -0 into 0
  return f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  // q = qy * qx * qz, expanded with half angles in double for clean round trips.
  double hx = xDegrees * kDeg2Rad * 0.5, hy = yDegrees * kDeg2Rad * 0.5, hz = zDegrees * kDeg2Rad * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  // A product of three unit quaternions is already unit length up to rounding, so nothing is
  // normalised. Euler(90, 0, 0) has sx = cx = 0.7071 and gives (0.7071, 0, 0, 0.7071).
  return {static_cast<float>(cy * sx * cz + sy * cx * sz),
          static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz),
          static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
  double n = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z +
                       static_cast<double>(w) * w);
  // A default-constructed, all-zero quaternion reports zero angles instead of dividing by zero.
  if (n < 1e-30) return {};
  double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  // Entries of the rotation matrix R = Ry * Rx * Rz that the angles are read from.
  double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  double m01 = 2.0 * (qx * qy - qw * qz);
  double m02 = 2.0 * (qx * qz + qw * qy);
  double m10 = 2.0 * (qx * qy + qw * qz);
  double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  double m12 = 2.0 * (qy * qz - qw * qx);
  double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  // m12 equals -sin(x). Rounding can push it just past 1, where asin would return NaN.
  double sinX = std::clamp(-m12, -1.0, 1.0);
  double ax, ay, az;
  if (std::fabs(sinX) < 0.9999995) {
    ax = std::asin(sinX);
    // m02 and m22 are sin(y) and cos(y), both scaled by cos(x); atan2 cancels that factor, which
    // is not negative because asin stays within +-90. The z angle works the same way. Within about
    // 0.06 degrees of the pole the factor is too small to trust, hence the other branch.
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: only y - z (x = +90) or y + z (x = -90) is defined; put it all in y.
    ax = sinX > 0.0 ? 1.5707963267948966 : -1.5707963267948966;
    // At x = +90, m01 and m00 are the sine and cosine of y - z, so Euler(90, 30, 10) reads back as
    // (90, 20, 0).
    ay = sinX > 0.0 ? std::atan2(m01, m00) : std::atan2(-m01, m00);
    az = 0.0;
  }
  return {WrapDegrees(ax * kRad2Deg), WrapDegrees(ay * kRad2Deg), WrapDegrees(az * kRad2Deg)};
}

void Quaternion::ToAngleAxis(float& angleDegrees, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  double cw = std::clamp(static_cast<double>(q.w), -1.0, 1.0);
  // The sign of w is kept, so angles run from 0 to 360: w = -0.5 gives 240 degrees, not 120 about
  // the opposite axis.
  angleDegrees = static_cast<float>(2.0 * std::acos(cw) * kRad2Deg);
  double s = std::sqrt(std::max(0.0, 1.0 - cw * cw));
  if (s < 1e-6) {
    axis = Vector3::right;
  } else {
    axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
  }
}

Quaternion Quaternion::AngleAxis(float angleDegrees, const Vector3& axis) {
  Vector3 n = Vector3::Normalize(axis);
  if (n.sqrMagnitude() == 0.0f) return identity;
  double half = angleDegrees * kDeg2Rad * 0.5;
  float s = static_cast<float>(std::sin(half));
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

// Each branch solves first for a component that is safely away from zero, because the others are
// divided by it. A half turn about x has diagonal 1, -1, -1 and trace -1, so the second branch
// runs with s = 4, giving qx = 1 and qw = 0.
Quaternion Quaternion::FromRotationColumns(const Vector3& c0, const Vector3& c1, const Vector3& c2) {
  double m00 = c0.x, m10 = c0.y, m20 = c0.z;
  double m01 = c1.x, m11 = c1.y, m21 = c1.z;
  double m02 = c2.x, m12 = c2.y, m22 = c2.z;
  double trace = m00 + m11 + m22;
  double qx, qy, qz, qw;
  if (trace > 0.0) {
    double s = std::sqrt(trace + 1.0) * 2.0;
    qw = 0.25 * s;
    qx = (m21 - m12) / s;
    qy = (m02 - m20) / s;
    qz = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(std::max(1e-30, 1.0 + m00 - m11 - m22)) * 2.0;
    qw = (m21 - m12) / s;
    qx = 0.25 * s;
    qy = (m01 + m10) / s;
    qz = (m02 + m20) / s;
  } else if (m11 > m22) {
    double s = std::sqrt(std::max(1e-30, 1.0 + m11 - m00 - m22)) * 2.0;
    qw = (m02 - m20) / s;
    qx = (m01 + m10) / s;
    qy = 0.25 * s;
    qz = (m12 + m21) / s;
  } else {
    double s = std::sqrt(std::max(1e-30, 1.0 + m22 - m00 - m11)) * 2.0;
    qw = (m10 - m01) / s;
    qx = (m02 + m20) / s;
    qy = (m12 + m21) / s;
    qz = 0.25 * s;
  }
  return Normalize({static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)});
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = Vector3::Normalize(forward);
  if (f.sqrMagnitude() == 0.0f) return identity;
  Vector3 r = Vector3::Cross(up, f);
  // up is not normalised, so a zero or extremely short up lands here as well as a parallel one.
  if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);
  r = Vector3::Normalize(r);
  // f and r are perpendicular unit vectors, so u needs no normalising.
  Vector3 u = Vector3::Cross(f, r);
  return FromRotationColumns(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 f = Vector3::Normalize(from);
  Vector3 t = Vector3::Normalize(to);
  if (f.sqrMagnitude() == 0.0f || t.sqrMagnitude() == 0.0f) return identity;
  float d = Vector3::Dot(f, t);
  if (d < -0.999999f) {
    // Opposite directions: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::right, f);
    // The first cross product vanishes when f lies along the x axis.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, f);
    return AngleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::Cross(f, t);
  // The cross product has length sin(angle) and w is 1 + cos(angle); normalising that pair yields
  // the half-angle sine and cosine without trigonometry. Near 180 degrees both approach zero,
  // which is why that case is handled above.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value makes q and -q count as the same orientation. Gaps under roughly 0.16
  // degrees are reported as exactly 0.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float m = std::sqrt(Dot(q, q));
  // The negated comparison also catches NaN, and the finite test catches squares that overflow.
  if (!(m >= 1e-30f) || !std::isfinite(m)) return identity;
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  double d = Dot(a, b);
  double sign = 1.0;
  if (d < 0.0) {
    d = -d;
    // The flip goes into b's weight, so at t = 1 the result is -b: the same orientation, but
    // unequal to b under operator==.
    sign = -1.0;
  }
  double wa, wb;
  if (d > 0.9995) {
    // Nearly the same rotation: the arc is straight enough to interpolate linearly.
    wa = 1.0 - t;
    wb = t;
  } else {
    // For rotations 90 degrees apart, theta is 45 degrees and t = 0.5 gives both weights 0.541.
    // The division by s is why nearly equal inputs take the linear branch.
    double theta = std::acos(std::min(d, 1.0));
    double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  wb *= sign;
  return Normalize({static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y),
                    static_cast<float>(wa * a.z + wb * b.z), static_cast<float>(wa * a.w + wb * b.w)});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  // Negating b when the dot product is negative keeps the blend on the shorter arc.
  float s = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  return Normalize({a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                    a.w + (s * b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  // Returning here also avoids dividing by a zero angle. Otherwise the cap at 1 prevents
  // overshoot: 30 degrees of a 90-degree gap gives t = 1/3. A negative delta has no lower bound
  // and turns away from the target.
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

}  // namespace engine
