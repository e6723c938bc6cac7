// Texture arrays and cube-map arrays as bundle assets. A record gives the size, count, format
// and mip count; the slices start blank (the device fills them).
#include <cstdint>
#include <string>
#include <utility>

#include "engine/content/ContentTypes.h"
#include "engine/graphics/CubemapArray.h"
#include "engine/graphics/Texture.h"

namespace engine::content {

namespace {
// Reads an integer field and raises unless it lies in 0..hi, both ends included. The check is made
// on the 64-bit value, before narrowing: 4294967297 would otherwise pass as 1 after the cast to
// int.
int Bounded(const Fields& f, const char* key, int64_t def, int64_t hi) {
  const int64_t v = f.Int(key, def);
  if (v < 0 || v > hi) throw BundleError(std::string("malformed bundle: texture array ") + key + " out of range");
  return static_cast<int>(v);
}
}  // namespace

void RegisterTextureArrayContentTypes() {
  ContentType arrays;
  arrays.name = "Texture2DArray";
  // Made with no size, since the record is not at hand here; the fill step below gives the array
  // its real dimensions.
  arrays.make = [](GameObject*) -> Object* { return Object::New<Texture2DArray>(0, 0, 1, TextureFormat::RGBA32, 1, false); };
  arrays.fill = [](Object& o, const Fields& f, ReadContext&) {
    auto& t = static_cast<Texture2DArray&>(o);
    const auto format = static_cast<TextureFormat>(f.Int("format", static_cast<int>(TextureFormat::RGBA32)));
    // A side of 16384 halves 14 times to reach 1, so its full chain is 15 levels, the most
    // accepted. Each value can be in range while the whole is still refused, hence the second
    // error.
    if (!t.Reinitialize(Bounded(f, "width", 0, 16384), Bounded(f, "height", 0, 16384), Bounded(f, "depth", 1, 2048),
                        format, Bounded(f, "mipCount", 1, 15)))
      throw BundleError("malformed bundle: texture array '" + t.name() + "' too large");
    t.setFilterMode(static_cast<FilterMode>(f.Int("filterMode", 1)));
    t.setWrapMode(static_cast<TextureWrapMode>(f.Int("wrapMode", 0)));
  };
  ContentTypes::Register(std::move(arrays));
  ContentTypes::RegisterAsset<CubemapArray>("CubemapArray", [](CubemapArray& t, const Fields& f, ReadContext&) {
    const auto format = static_cast<TextureFormat>(f.Int("format", static_cast<int>(TextureFormat::RGBA32)));
    // Cube faces are square, so one width serves for both sides and no height is read.
    if (!t.Reinitialize(Bounded(f, "width", 0, 16384), Bounded(f, "cubemapCount", 1, 2048), format,
                        Bounded(f, "mipCount", 1, 15)))
      throw BundleError("malformed bundle: cube-map array '" + t.name() + "' too large");
    t.setFilterMode(static_cast<FilterMode>(f.Int("filterMode", 1)));
    t.setWrapMode(static_cast<TextureWrapMode>(f.Int("wrapMode", 0)));
  });
}

}  // namespace engine::content
