#include "toolkit/TextureCutUtils.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/graphics/Texture.h"

namespace Game {

namespace {
// Truncation toward zero that cannot overflow: values out of int range are clamped (and then
// fail the bounds check below).
int Trunc(float v) {
  if (!std::isfinite(v)) return -1;
  if (v >= 2147483520.0f) return 2147483520;
  if (v <= -2147483520.0f) return -2147483520;
  return static_cast<int>(v);
}
}  // namespace

engine::Texture2D* TextureCutUtils::CutTexture(engine::Texture2D& source, float x, float y, float width,
                                               float height) {
  // The engine counts rows from the bottom; the caller's y counts from the top.
  const int bottom = Trunc(static_cast<float>(source.height()) - height - static_cast<float>(Trunc(y)));
  const int left = Trunc(x);
  const int w = Trunc(width);
  const int h = Trunc(height);
  if (!source.isReadable()) throw std::runtime_error("CutTexture: texture \"" + source.name() + "\" is not readable");
  if (left < 0 || bottom < 0 || w < 1 || h < 1 || w > source.width() - left || h > source.height() - bottom)
    throw std::runtime_error("CutTexture: block " + std::to_string(left) + "," + std::to_string(bottom) + " " +
                             std::to_string(w) + "x" + std::to_string(h) + " is not inside the " +
                             std::to_string(source.width()) + "x" + std::to_string(source.height()) + " texture");
  auto pixels = source.GetPixels(left, bottom, w, h);
  auto* out = engine::Object::New<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, true);
  out->SetPixels(0, 0, w, h, pixels);
  out->Apply();
  return out;
}

}  // namespace Game
