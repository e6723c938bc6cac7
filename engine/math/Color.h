/*
 * Defines a float colour for arithmetic and a byte colour for compact storage, with conversions
 * between them. Byte to float is implicit, so a byte colour can be passed where a float one is
 * expected; the lossy direction has to be written out. Float arithmetic and interpolation treat
 * alpha like the other channels and do not clamp their results, so values above 1 survive until a
 * conversion to bytes.
 */
#pragma once
// Colours: Color is four floats r g b a (16 bytes), Color32 four bytes r g b a. Conversion
// from Color to Color32 clamps each channel to [0, 1] and rounds channel * 255 to the nearest
// byte; back it divides by 255.
#include <iosfwd>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

// Declared ahead because Color has a constructor that takes it, while Color32 is defined further
// down.
struct Color32;

// A default-constructed colour is all zeros, so it is transparent, unlike black, whose alpha is 1.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Opaque.
  constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_), a(1.0f) {}
  constexpr explicit Color(const Vector4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }
  Color(const Color32& c);  // NOLINT: implicit, as in the engine

  // Only declared here, since the type is still incomplete inside its own body; the constexpr
  // definitions follow both structs.
  static const Color white;
  static const Color black;
  static const Color red;
  static const Color green;
  static const Color blue;
  static const Color yellow;
  static const Color cyan;
  static const Color magenta;
  static const Color gray;
  static const Color grey;
  static const Color clear;

  float& operator[](std::size_t i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Color index out of range");
    }
  }
  // Reuses the switch above. Casting const away is harmless because the channel is only read and
  // returned by value.
  float operator[](std::size_t i) const { return const_cast<Color&>(*this)[i]; }

  // Gamma-space colour converted to linear space (alpha unchanged), and back.
  Color linear() const {
    return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
  }
  Color gamma() const {
    return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
  }
  // The weights sum to 1, so white gives 1 and a grey gives its own level. Alpha has no part in
  // it.
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr float maxColorComponent() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }

  static constexpr Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  // A t outside [0, 1] extrapolates: from 0.2 to 0.6 at t 1.5 gives 0.8.
  static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Hue, saturation and value, each in [0, 1].
  static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);
  // The result is opaque. The hue wraps, so 1.25 acts as 0.25, and a non-finite hue counts as 0; s
  // and v are used without clamping.
  static Color HSVToRGB(float h, float s, float v);

  constexpr Color& operator+=(const Color& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
  constexpr Color& operator-=(const Color& o) { r -= o.r; g -= o.g; b -= o.b; a -= o.a; return *this; }
  // Alpha is scaled too, so halving an opaque colour also makes it half transparent.
  constexpr Color& operator*=(float s) { r *= s; g *= s; b *= s; a *= s; return *this; }
  constexpr Color& operator/=(float s) { r /= s; g /= s; b /= s; a /= s; return *this; }
};

// The left operand is taken by value and serves as the result, so the caller's colour is not
// modified.
constexpr Color operator+(Color x, const Color& y) { return x += y; }
constexpr Color operator-(Color x, const Color& y) { return x -= y; }
// Channel by channel, as for a tint: multiplying by white leaves the other colour unchanged, alpha
// included.
constexpr Color operator*(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
constexpr Color operator*(Color x, float s) { return x *= s; }
constexpr Color operator*(float s, Color x) { return x *= s; }
constexpr Color operator/(Color x, float s) { return x /= s; }
// Approximate, as four-vectors compare.
constexpr bool operator==(const Color& x, const Color& y) { return Vector4(x) == Vector4(y); }

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Lossy, so explicit (the other direction converts implicitly).
  explicit Color32(const Color& c);

  // Returns a reference into the colour, so it is valid only as long as the colour itself.
  std::uint8_t& operator[](std::size_t i) {
    switch (i) {
      case 0: return r;
      case 1: return g;
      case 2: return b;
      case 3: return a;
      default: throw std::out_of_range("Color32 index out of range");
    }
  }
  std::uint8_t operator[](std::size_t i) const { return const_cast<Color32&>(*this)[i]; }

  // Per channel, truncated towards zero; t clamped to [0, 1].
  static Color32 Lerp(const Color32& x, const Color32& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  // With t outside [0, 1] each channel extrapolates and then saturates at 0 or 255.
  static Color32 LerpUnclamped(const Color32& x, const Color32& y, float t);

  // Exact, byte for byte, unlike the comparison of two float colours.
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f, 1.0f};
// Not the pure (1, 1, 0): green is 235/255 and blue is 4/255.
inline constexpr Color Color::yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f, 1.0f};
// Has no exact byte form: 0.5 * 255 is 127.5, which becomes 128 under the default rounding mode.
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};

// Fixes size and layout at compile time: adding a field or a virtual method to either type stops
// the build here.
static_assert(sizeof(Color) == 16 && std::is_standard_layout_v<Color> && std::is_trivially_copyable_v<Color>);
static_assert(sizeof(Color32) == 4 && std::is_standard_layout_v<Color32> && std::is_trivially_copyable_v<Color32>);

// Diagnostic text (logs, test failures), locale-independent.
std::ostream& operator<<(std::ostream& out, const Color& v);
std::ostream& operator<<(std::ostream& out, const Color32& v);

}  // namespace engine
