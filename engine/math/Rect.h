#pragma once
// Axis-aligned rectangle (16 bytes: x, y, width, height). Contains includes the minimum edges
// and excludes the maximum ones, so adjacent rectangles never both contain a point.
#include <iosfwd>
#include <type_traits>

#include "engine/math/Vector2.h"

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_) {}
  constexpr Rect(const Vector2& position, const Vector2& size) : x(position.x), y(position.y), width(size.x), height(size.y) {}

  static const Rect zero;
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) { return {xmin, ymin, xmax - xmin, ymax - ymin}; }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }
  // Edge setters keep the opposite edge where it is.
  constexpr void SetXMin(float v) { float mx = xMax(); x = v; width = mx - v; }
  constexpr void SetYMin(float v) { float my = yMax(); y = v; height = my - v; }
  constexpr void SetXMax(float v) { width = v - x; }
  constexpr void SetYMax(float v) { height = v - y; }
  constexpr void SetCenter(const Vector2& c) { x = c.x - width * 0.5f; y = c.y - height * 0.5f; }

  // A rectangle with negative width or height contains the points between its edges as well.
  constexpr bool Contains(const Vector2& p) const {
    float x0 = width < 0.0f ? xMax() : x, x1 = width < 0.0f ? x : xMax();
    float y0 = height < 0.0f ? yMax() : y, y1 = height < 0.0f ? y : yMax();
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
  }
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  // Point of the normalised coordinates (0..1 across the rectangle), and back.
  static constexpr Vector2 NormalizedToPoint(const Rect& r, const Vector2& n) {
    return {r.x + r.width * n.x, r.y + r.height * n.y};
  }
  static constexpr Vector2 PointToNormalized(const Rect& r, const Vector2& p) {
    return {r.width != 0.0f ? Mathf::Clamp01((p.x - r.x) / r.width) : 0.0f,
            r.height != 0.0f ? Mathf::Clamp01((p.y - r.y) / r.height) : 0.0f};
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Rect Rect::zero{};

static_assert(sizeof(Rect) == 16 && std::is_standard_layout_v<Rect> && std::is_trivially_copyable_v<Rect>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Rect& v);

}  // namespace engine
