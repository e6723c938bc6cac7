/*
 * Converts colours between float, byte and HSV forms and blends the byte form. Conversion to bytes
 * goes through ToByte, which rounds, while a byte blend goes through LerpByte, which truncates, so
 * the same mix can differ by one between the two routes. The HSV pair divides the hue circle into
 * six sectors.
 */
#include "engine/math/Color.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

std::uint8_t ToByte(float channel) {
  // NaN clamps to 0 rather than reaching an undefined conversion.
  float c = std::isnan(channel) ? 0.0f : Mathf::Clamp01(channel);
  return static_cast<std::uint8_t>(std::nearbyint(c * 255.0f));
}

// A blend from 0 to 255 at t 0.5 computes 127.5 and returns 127. The negated comparison below also
// sends a NaN to 0.
std::uint8_t LerpByte(std::uint8_t x, std::uint8_t y, float t) {
  float v = static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t;
  // Unclamped t may leave the byte range: saturate instead of wrapping.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

}  // namespace

Color::Color(const Color32& c)
    : r(static_cast<float>(c.r) / 255.0f),
      g(static_cast<float>(c.g) / 255.0f),
      b(static_cast<float>(c.b) / 255.0f),
      a(static_cast<float>(c.a) / 255.0f) {}

Color32::Color32(const Color& c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::LerpUnclamped(const Color32& x, const Color32& y, float t) {
  return {LerpByte(x.r, y.r, t), LerpByte(x.g, y.g, t), LerpByte(x.b, y.b, t), LerpByte(x.a, y.a, t)};
}

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v) {
  float mx = std::max({rgb.r, rgb.g, rgb.b});
  float mn = std::min({rgb.r, rgb.g, rgb.b});
  float d = mx - mn;
  v = mx;
  s = mx > 0.0f ? d / mx : 0.0f;
  // A grey has no hue: it gets 0, which also avoids dividing by a zero d.
  if (d <= 0.0f) {
    h = 0.0f;
    return;
  }
  float hue;
  if (mx == rgb.r) {
    hue = (rgb.g - rgb.b) / d;
    // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5, wrapped to 5.5, so h is
    // about 0.917.
    if (hue < 0.0f) hue += 6.0f;
  } else if (mx == rgb.g) {
    hue = 2.0f + (rgb.b - rgb.r) / d;
  } else {
    hue = 4.0f + (rgb.r - rgb.g) / d;
  }
  h = hue / 6.0f;
}

Color Color::HSVToRGB(float h, float s, float v) {
  if (s <= 0.0f) return {v, v, v, 1.0f};
  if (!std::isfinite(h)) h = 0.0f;
  float hh = Mathf::Repeat(h, 1.0f) * 6.0f;
  // Rounding in Repeat can turn a tiny negative hue into exactly 1; hh is then 6 and the modulo
  // brings it back to sector 0.
  int sector = static_cast<int>(std::floor(hh)) % 6;
  float f = hh - std::floor(hh);
  float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0: return {v, t, p, 1.0f};
    case 1: return {q, v, p, 1.0f};
    case 2: return {p, v, t, 1.0f};
    case 3: return {p, q, v, 1.0f};
    case 4: return {t, p, v, 1.0f};
    default: return {v, p, q, 1.0f};
  }
}

}  // namespace engine
