// Text forms of the math types for logs and test failures. Numbers are written with
// std::to_chars (shortest round-trip form), so the text is the same in every locale.
#include <charconv>
#include <ostream>
#include <string>

#include "engine/math/Math.h"

namespace engine {
namespace {

// to_chars writes no terminating zero, so the string is built from the range up to res.ptr. The
// buffer has ample room for the shortest form of a float; 0.1f gives 0.1 rather than its longer
// exact value.
std::string Num(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Writes the separator before each value except the first, so none trails: 1, 2.5 and 3 give (1,
// 2.5, 3).
std::ostream& List(std::ostream& out, std::initializer_list<float> values) {
  out << '(';
  bool first = true;
  for (float v : values) {
    if (!first) out << ", ";
    out << Num(v);
    first = false;
  }
  return out << ')';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Vector2& v) { return List(out, {v.x, v.y}); }
std::ostream& operator<<(std::ostream& out, const Vector3& v) { return List(out, {v.x, v.y, v.z}); }
std::ostream& operator<<(std::ostream& out, const Vector4& v) { return List(out, {v.x, v.y, v.z, v.w}); }
std::ostream& operator<<(std::ostream& out, const Vector2Int& v) { return out << '(' << v.x << ", " << v.y << ')'; }
std::ostream& operator<<(std::ostream& out, const Vector3Int& v) {
  return out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}
std::ostream& operator<<(std::ostream& out, const Quaternion& v) { return List(out, {v.x, v.y, v.z, v.w}); }
// The prefix is written first, because List receives the stream which that insertion returns;
// opaque red reads RGBA(1, 0, 0, 1).
std::ostream& operator<<(std::ostream& out, const Color& v) { return List(out << "RGBA", {v.r, v.g, v.b, v.a}); }
std::ostream& operator<<(std::ostream& out, const Color32& v) {
  // The casts matter: a stream prints a std::uint8_t as a character, so 65 would appear as A.
  return out << "RGBA(" << int{v.r} << ", " << int{v.g} << ", " << int{v.b} << ", " << int{v.a} << ')';
}
std::ostream& operator<<(std::ostream& out, const Rect& v) {
  return out << "(x:" << Num(v.x) << ", y:" << Num(v.y) << ", width:" << Num(v.width) << ", height:" << Num(v.height)
             << ')';
}
// Prints the stored half sizes, not the full size; both vectors go through the Vector3 operator
// above.
std::ostream& operator<<(std::ostream& out, const Bounds& v) {
  return out << "Center: " << v.center << ", Extents: " << v.extents;
}
std::ostream& operator<<(std::ostream& out, const Plane& v) {
  return out << "(normal:" << v.normal << ", distance:" << Num(v.distance) << ')';
}
std::ostream& operator<<(std::ostream& out, const Ray& v) { return out << "Origin: " << v.origin << ", Dir: " << v.direction; }
std::ostream& operator<<(std::ostream& out, const Matrix4x4& m) {
  // Row by row, as the matrix is read.
  for (std::size_t r = 0; r < 4; ++r) {
    // Newlines go between rows only, so the text does not end in one and the caller adds its own.
    if (r) out << '\n';
    for (std::size_t c = 0; c < 4; ++c) out << (c ? "\t" : "") << Num(m(r, c));
  }
  return out;
}

}  // namespace engine
