#pragma once
// The few value types the UI needs (points, rectangles, colours). They keep the engine math
// types' field names and constructors so the UI switches to those without touching callers.
namespace engine::ui {

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr bool operator==(const Vector2&) const = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float yMax() const { return y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1.0f) {}
  constexpr bool operator==(const Color&) const = default;
};

}  // namespace engine::ui
