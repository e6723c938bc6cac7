#pragma once
// Half-line from origin along direction (24 bytes). The two-argument constructor normalises
// the direction; the raw fields are kept as given when a record is copied in.
#include <iosfwd>
#include <type_traits>

#include "engine/math/Vector3.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;

  constexpr Ray() = default;
  Ray(const Vector3& origin_, const Vector3& direction_) : origin(origin_), direction(Vector3::Normalize(direction_)) {}

  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

static_assert(sizeof(Ray) == 24 && std::is_standard_layout_v<Ray> && std::is_trivially_copyable_v<Ray>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Ray& v);

}  // namespace engine
