#pragma once
// Quaternion helpers of the clip readers, and checked little-endian reads from a clip's bytes.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace morvane::Animation {

// A read outside a clip's bytes (Initial refuses such clips; this is the second line of defence).
class ClipRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

template <class T>
inline T ReadAt(std::span<const uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || sizeof(T) > bytes.size() - at) throw ClipRangeError("clip read out of range");
  T v;
  std::memcpy(&v, bytes.data() + at, sizeof(T));
  return v;
}

inline uint32_t ReadU24(std::span<const uint8_t> bytes, std::size_t at) {
  if (at > bytes.size() || 3 > bytes.size() - at) throw ClipRangeError("clip read out of range");
  const uint8_t* p = bytes.data() + at;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

// True when [at, at + count) lies inside `size` bytes.
inline bool FitsIn(std::size_t size, uint64_t at, uint64_t count) { return at <= size && count <= size - at; }

inline float Dot(const engine::Quaternion& a, const engine::Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// q divided by its length; false (q unchanged) for a zero or non-finite length.
inline bool NormalizeInPlace(engine::Quaternion& q) {
  const float len = std::sqrt(Dot(q, q));
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  q = {q.x / len, q.y / len, q.z / len, q.w / len};
  return true;
}

// Spherical interpolation along the shorter arc, unnormalised; near-parallel pairs take the
// normalised linear form. The angle and sines are evaluated in double precision.
inline engine::Quaternion ClipSlerp(const engine::Quaternion& a, engine::Quaternion b, float t) {
  float d = Dot(a, b);
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d < 0.9995f) {
    const double theta = std::acos(static_cast<double>(d));
    const float s = 1.0f / std::sqrt(1.0f - d * d);
    const float wa = static_cast<float>(std::sin((1.0 - t) * theta)) * s;
    const float wb = static_cast<float>(std::sin(t * theta)) * s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  }
  engine::Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  NormalizeInPlace(r);
  return r;
}

// Time to a frame or tick number, truncated toward zero; saturates instead of overflowing (a
// NaN is 0).
inline int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace morvane::Animation
