#pragma once
// JSON (and CBOR) forms of the math value types: flat arrays of numbers in field order
// (Vector3 [x, y, z], Quaternion [x, y, z, w], Color [r, g, b, a], Color32 four integers 0..255,
// Rect [x, y, width, height], Bounds [cx, cy, cz, ex, ey, ez], Plane [nx, ny, nz, distance],
// Ray [ox, oy, oz, dx, dy, dz], Matrix4x4 sixteen floats in storage order m00 m10 m20 m30 m01 ...).
// Reading checks the shape: anything else raises JsonValueError and leaves the target unchanged.
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/math/VectorInt.h"

namespace engine {

// A JSON value that does not have the shape or range its target needs.
class JsonValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A number that fits a float (infinities pass; a finite value beyond the float range does not).
float JsonToFloat(const nlohmann::json& j);
// An integral number within [min, max] (a float with no fraction is accepted).
long long JsonToInteger(const nlohmann::json& j, long long min, long long max);

void to_json(nlohmann::json& j, const Vector2& v);
void from_json(const nlohmann::json& j, Vector2& v);
void to_json(nlohmann::json& j, const Vector3& v);
void from_json(const nlohmann::json& j, Vector3& v);
void to_json(nlohmann::json& j, const Vector4& v);
void from_json(const nlohmann::json& j, Vector4& v);
void to_json(nlohmann::json& j, const Vector2Int& v);
void from_json(const nlohmann::json& j, Vector2Int& v);
void to_json(nlohmann::json& j, const Vector3Int& v);
void from_json(const nlohmann::json& j, Vector3Int& v);
void to_json(nlohmann::json& j, const Quaternion& q);
void from_json(const nlohmann::json& j, Quaternion& q);
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);
void to_json(nlohmann::json& j, const Color32& c);
void from_json(const nlohmann::json& j, Color32& c);
void to_json(nlohmann::json& j, const Rect& r);
void from_json(const nlohmann::json& j, Rect& r);
void to_json(nlohmann::json& j, const Bounds& b);
void from_json(const nlohmann::json& j, Bounds& b);
void to_json(nlohmann::json& j, const Plane& p);
void from_json(const nlohmann::json& j, Plane& p);
void to_json(nlohmann::json& j, const Ray& r);
void from_json(const nlohmann::json& j, Ray& r);
void to_json(nlohmann::json& j, const Matrix4x4& m);
void from_json(const nlohmann::json& j, Matrix4x4& m);

}  // namespace engine
