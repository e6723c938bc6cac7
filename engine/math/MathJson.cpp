/*
 * Converts math values to and from flat JSON arrays through the to_json and from_json overloads
 * that the JSON library finds by argument type. Reading goes through Floats or Integers, which
 * check the array length first and then convert each element with JsonToFloat or JsonToInteger. A
 * target is assigned only after all its numbers have been converted, so an exception part-way
 * leaves it as it was. Keep that order when adding a type, and keep the element order the same in
 * both directions.
 */
#include "engine/math/MathJson.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace engine {
namespace {

using nlohmann::json;

// The message names the target type and what was found: a two-element array read as a Vector3
// reports an array of 3 expected and an array of 2 found. A value that is not an array is reported
// by its JSON type name.
void RequireArray(const json& j, std::size_t n, const char* type) {
  if (!j.is_array() || j.size() != n) {
    throw JsonValueError(std::string(type) + " expects an array of " + std::to_string(n) + " numbers, got " +
                         (j.is_array() ? "an array of " + std::to_string(j.size()) : std::string(j.type_name())));
  }
}

// N fixes both the required length and the result size, so callers can index the result without
// further checks.
template <std::size_t N>
std::array<float, N> Floats(const json& j, const char* type) {
  RequireArray(j, N, type);
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = JsonToFloat(j[i]);
  return out;
}

// The limits apply to each element separately, and both ends are allowed.
template <std::size_t N>
std::array<long long, N> Integers(const json& j, const char* type, long long min, long long max) {
  RequireArray(j, N, type);
  std::array<long long, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = JsonToInteger(j[i], min, max);
  return out;
}

// Held as long long so that values are compared with the int range before they are narrowed to
// int.
constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

}  // namespace

float JsonToFloat(const json& j) {
  if (!j.is_number()) throw JsonValueError(std::string("expected a number, got ") + j.type_name());
  // Integers are accepted as well; one too large for a float's precision is rounded, so 16777217
  // becomes 16777216.
  double d = j.get<double>();
  // Converting a finite double beyond the float range would be undefined, so 1e39 is refused here.
  // Tiny values pass and may become 0.
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    throw JsonValueError("number " + j.dump() + " is out of the float range");
  }
  return static_cast<float>(d);
}

long long JsonToInteger(const json& j, long long min, long long max) {
  // The unsigned test comes first because is_number_integer is also true for unsigned values, and
  // reading a huge one as signed would change its value.
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    // A larger value cannot fit a long long; it skips the conversion and reaches the throw at the
    // end.
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
      auto v = static_cast<long long>(u);
      if (v >= min && v <= max) return v;
    }
  } else if (j.is_number_integer()) {
    auto v = j.get<std::int64_t>();
    if (v >= min && v <= max) return v;
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    // Exact comparisons against the range in double; 2^63 bounds the long long conversion.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
      // Only whole values get here: 2.0 is accepted as 2, while 2.5 goes on to the error.
      auto v = static_cast<long long>(d);
      if (v >= min && v <= max) return v;
    }
  } else {
    throw JsonValueError(std::string("expected an integer, got ") + j.type_name());
  }
  // Reached by numbers that are fractional, non-finite or outside the limits; values that are not
  // numbers have already thrown above.
  throw JsonValueError("number " + j.dump() + " is not an integer in [" + std::to_string(min) + ", " +
                       std::to_string(max) + "]");
}

// Each float is stored widened to double, which is exact, so converting it back gives the same
// float.
void to_json(json& j, const Vector2& v) { j = json::array({v.x, v.y}); }
void from_json(const json& j, Vector2& v) {
  auto f = Floats<2>(j, "Vector2");
  v = {f[0], f[1]};
}
void to_json(json& j, const Vector3& v) { j = json::array({v.x, v.y, v.z}); }
void from_json(const json& j, Vector3& v) {
  auto f = Floats<3>(j, "Vector3");
  v = {f[0], f[1], f[2]};
}
void to_json(json& j, const Vector4& v) { j = json::array({v.x, v.y, v.z, v.w}); }
void from_json(const json& j, Vector4& v) {
  auto f = Floats<4>(j, "Vector4");
  v = {f[0], f[1], f[2], f[3]};
}
void to_json(json& j, const Vector2Int& v) { j = json::array({v.x, v.y}); }
void from_json(const json& j, Vector2Int& v) {
  auto n = Integers<2>(j, "Vector2Int", kIntMin, kIntMax);
  // The casts lose nothing, since Integers has already held each value to the int range.
  v = {static_cast<int>(n[0]), static_cast<int>(n[1])};
}
void to_json(json& j, const Vector3Int& v) { j = json::array({v.x, v.y, v.z}); }
void from_json(const json& j, Vector3Int& v) {
  auto n = Integers<3>(j, "Vector3Int", kIntMin, kIntMax);
  v = {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])};
}
void to_json(json& j, const Quaternion& q) { j = json::array({q.x, q.y, q.z, q.w}); }
void from_json(const json& j, Quaternion& q) {
  auto f = Floats<4>(j, "Quaternion");
  q = {f[0], f[1], f[2], f[3]};
}
void to_json(json& j, const Color& c) { j = json::array({c.r, c.g, c.b, c.a}); }
void from_json(const json& j, Color& c) {
  auto f = Floats<4>(j, "Color");
  c = {f[0], f[1], f[2], f[3]};
}
void to_json(json& j, const Color32& c) { j = json::array({c.r, c.g, c.b, c.a}); }
void from_json(const json& j, Color32& c) {
  // Out-of-range channels are errors rather than being clamped or wrapped: 256 and -1 both throw.
  auto n = Integers<4>(j, "Color32", 0, 255);
  c = {static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]), static_cast<std::uint8_t>(n[2]),
       static_cast<std::uint8_t>(n[3])};
}
void to_json(json& j, const Rect& r) { j = json::array({r.x, r.y, r.width, r.height}); }
void from_json(const json& j, Rect& r) {
  auto f = Floats<4>(j, "Rect");
  r = {f[0], f[1], f[2], f[3]};
}
void to_json(json& j, const Bounds& b) {
  j = json::array({b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y, b.extents.z});
}
void from_json(const json& j, Bounds& b) {
  auto f = Floats<6>(j, "Bounds");
  // The fields are set directly because the two-vector constructor takes a full size and would
  // halve the stored extents.
  b.center = {f[0], f[1], f[2]};
  b.extents = {f[3], f[4], f[5]};
}
void to_json(json& j, const Plane& p) { j = json::array({p.normal.x, p.normal.y, p.normal.z, p.distance}); }
void from_json(const json& j, Plane& p) {
  auto f = Floats<4>(j, "Plane");
  // The normal is taken as written and is not normalised here.
  p.normal = {f[0], f[1], f[2]};
  p.distance = f[3];
}
void to_json(json& j, const Ray& r) {
  j = json::array({r.origin.x, r.origin.y, r.origin.z, r.direction.x, r.direction.y, r.direction.z});
}
void from_json(const json& j, Ray& r) {
  auto f = Floats<6>(j, "Ray");
  r.origin = {f[0], f[1], f[2]};
  r.direction = {f[3], f[4], f[5]};
}
void to_json(json& j, const Matrix4x4& m) {
  j = json::array();
  // Indexing follows storage order, column by column, so the translation lands in elements 12 to
  // 14.
  for (std::size_t i = 0; i < 16; ++i) j.push_back(m[i]);
}
void from_json(const json& j, Matrix4x4& m) {
  auto f = Floats<16>(j, "Matrix4x4");
  // Filled through the same index order as the writer, then copied to the target in one
  // assignment.
  Matrix4x4 out;
  for (std::size_t i = 0; i < 16; ++i) out[i] = f[i];
  m = out;
}

}  // namespace engine
