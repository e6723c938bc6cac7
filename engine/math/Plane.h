#pragma once
// Plane as normal and distance (16 bytes): points p on it satisfy Dot(normal, p) + distance = 0,
// and the signed distance of a point is positive on the side the normal points to.
#include <iosfwd>
#include <cmath>
#include <type_traits>

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Plane {
  Vector3 normal;
  float distance = 0.0f;

  constexpr Plane() = default;
  // The normal is normalised; the distance is kept as given.
  Plane(const Vector3& inNormal, float d) : normal(Vector3::Normalize(inNormal)), distance(d) {}
  // Through inPoint with the given normal.
  Plane(const Vector3& inNormal, const Vector3& inPoint)
      : normal(Vector3::Normalize(inNormal)), distance(-Vector3::Dot(normal, inPoint)) {}
  // Through three points; the normal follows the winding a, b, c (Cross(b - a, c - a)).
  Plane(const Vector3& a, const Vector3& b, const Vector3& c)
      : normal(Vector3::Normalize(Vector3::Cross(b - a, c - a))), distance(-Vector3::Dot(normal, a)) {}

  constexpr float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
  constexpr bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0.0f; }
  constexpr bool SameSide(const Vector3& a, const Vector3& b) const {
    float da = GetDistanceToPoint(a), db = GetDistanceToPoint(b);
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
  }
  constexpr Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
  constexpr Plane flipped() const {
    Plane f;
    f.normal = -normal;
    f.distance = -distance;
    return f;
  }
  constexpr void Flip() { *this = flipped(); }
  // Moves the plane by translation.
  constexpr void Translate(const Vector3& translation) { distance -= Vector3::Dot(normal, translation); }
  void SetNormalAndPosition(const Vector3& inNormal, const Vector3& inPoint) { *this = Plane(inNormal, inPoint); }
  void Set3Points(const Vector3& a, const Vector3& b, const Vector3& c) { *this = Plane(a, b, c); }

  // Distance along the ray to the plane. False when the ray is parallel (enter = 0) or the
  // crossing lies behind the origin (enter then holds the negative distance).
  bool Raycast(const Ray& ray, float& enter) const {
    float vdot = Vector3::Dot(ray.direction, normal);
    float ndot = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::fabs(vdot) < 1e-6f) {
      enter = 0.0f;
      return false;
    }
    enter = ndot / vdot;
    return enter > 0.0f;
  }
};

static_assert(sizeof(Plane) == 16 && std::is_standard_layout_v<Plane> && std::is_trivially_copyable_v<Plane>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Plane& v);

}  // namespace engine
