// The engine's own content types: text assets, textures, shaders, fonts and variant collections
// (meshes, materials and renderers in GraphicsTypes.cpp).
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/WavReader.h"
#include "engine/content/ContentTypes.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/ShaderVariantCollection.h"
#include "engine/graphics/Texture.h"

namespace engine {
DataAsset::~DataAsset() = default;

namespace {
// Both lifecycle hooks share this guard by passing a member pointer. An exception is logged and
// ends here, so a failing hook does not unwind into whoever loads or tears down the asset; `what`
// only labels exceptions that carry no message of their own.
void GuardedCall(const char* what, DataAsset& asset, void (DataAsset::*fn)()) {
  try {
    (asset.*fn)();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error(std::string("unknown exception in ") + what);
  }
}
}  // namespace

void DataAsset::NotifyLoaded() { GuardedCall("OnEnable", *this, &DataAsset::OnEnable); }
void DataAsset::OnTeardown() { GuardedCall("OnDestroy", *this, &DataAsset::OnDestroy); }
}

namespace engine::content {
namespace {

using nlohmann::json;

// Accepts tags in two shapes. A map yields them in the JSON object's own key order, while a list
// of pairs keeps the written order and may repeat a key. An absent or null entry gives no tags,
// and anything that is not text raises BundleError.
std::vector<std::pair<std::string, std::string>> ReadTags(const Fields& f, std::string_view key) {
  std::vector<std::pair<std::string, std::string>> tags;
  const json* v = f.Find(key);
  if (!v || v->is_null()) return tags;
  if (v->is_object()) {
    for (auto it = v->begin(); it != v->end(); ++it) {
      if (!it.value().is_string()) throw BundleError("malformed bundle: a tag value is not text");
      tags.emplace_back(it.key(), it.value().get<std::string>());
    }
    return tags;
  }
  for (const auto& pair : f.List(key)) {
    // The size is tested before the elements are indexed, so a short pair is refused instead of
    // being read past its end.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      throw BundleError("malformed bundle: a tag is not a [key, value] pair");
    tags.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return tags;
}

// The blob is a view into bundle bytes, so it is copied here and the asset can outlive the bundle.
// An absent or null key gives an empty vector, which a caller cannot tell from an empty blob
// without asking Has.
std::vector<uint8_t> BlobBytes(const Fields& f, std::string_view key, ReadContext& ctx) {
  const json* v = f.Find(key);
  if (!v || v->is_null()) return {};
  auto span = ctx.Blob(*v);
  return std::vector<uint8_t>(span.begin(), span.end());
}

}  // namespace

void RegisterGraphicsContentTypes();  // GraphicsTypes.cpp
void RegisterCameraContentTypes();    // CameraTypes.cpp
void RegisterTextureArrayContentTypes();  // TextureArrayTypes.cpp

// Pairs each type name with a function that fills a new object from its record's fields. The
// functions raise BundleError for records they cannot accept and use the defaults given here for
// absent fields.
void RegisterBuiltinContentTypes() {
  RegisterGraphicsContentTypes();
  RegisterCameraContentTypes();
  RegisterTextureArrayContentTypes();
  ContentTypes::RegisterAsset<TextAsset>("TextAsset", [](TextAsset& t, const Fields& f, ReadContext& ctx) {
    // Stored bytes win over "text": when a record has both, the text is ignored. With neither, the
    // asset gets whatever String yields for an absent key.
    if (f.Has("bytes")) {
      t.setBytes(BlobBytes(f, "bytes", ctx));
    } else {
      std::string s = f.String("text");
      t.setBytes(std::vector<uint8_t>(s.begin(), s.end()));
    }
  });
  ContentTypes::RegisterAsset<Texture2D>("Texture2D", [](Texture2D& t, const Fields& f, ReadContext& ctx) {
    const auto w = f.Int("width", 0);
    const auto h = f.Int("height", 0);
    // Tested before the casts to int and before any size is computed from the two numbers. 16384
    // is accepted and 16385 refused; zero is let through to Reinitialize.
    if (w < 0 || h < 0 || w > 16384 || h > 16384) throw BundleError("malformed bundle: texture size out of range");
    const auto format = static_cast<TextureFormat>(f.Int("format", static_cast<int>(TextureFormat::RGBA32)));
    std::vector<uint8_t> pixels = BlobBytes(f, "pixels", ctx);
    // Asks for the key itself, not for an empty vector: a stored but empty blob must not be
    // replaced by blank pixels, and goes on to the size check in Reinitialize.
    if (!f.Has("pixels")) {
      // A texture without stored pixels starts blank; its size is the record's word, so cap it.
      const std::size_t size = Texture2D::DataSize(static_cast<int>(w), static_cast<int>(h), format);
      // The limit is 67,108,864 bytes, and exactly that many still pass. It is tested before the
      // assign, so a tiny record cannot cause a huge allocation.
      if (size > (64u << 20)) throw BundleError("malformed bundle: blank texture too large");
      pixels.assign(size, 0);
    }
    if (!t.Reinitialize(static_cast<int>(w), static_cast<int>(h), format, std::move(pixels)))
      throw BundleError("malformed bundle: texture '" + t.name() + "' pixels do not match its size");
    t.setReadable(f.Bool("readable", true));
    t.setFilterMode(static_cast<FilterMode>(f.Int("filterMode", 1)));
    t.setWrapMode(static_cast<TextureWrapMode>(f.Int("wrapMode", 0)));
  });
  ContentTypes::RegisterAsset<Shader>("Shader", [](Shader& s, const Fields& f, ReadContext&) {
    for (const auto& p : f.List("passes")) {
      if (!p.is_object()) throw BundleError("malformed bundle: a shader pass is not a map");
      const Fields pf(p);
      s.AddPass(ShaderPass{pf.String("name"), ReadTags(pf, "tags")});
    }
    // The temporary list lives until the loop ends and is not const, so its strings can be moved
    // out.
    for (auto& [k, v] : ReadTags(f, "tags")) s.SetTag(std::move(k), std::move(v));
    for (const auto& p : f.List("properties")) {
      if (!p.is_object()) throw BundleError("malformed bundle: a shader property is not a map");
      const Fields pf(p);
      s.AddProperty(ShaderProperty{pf.String("name"), static_cast<ShaderPropertyType>(pf.Int("type", 2)),
                                   static_cast<uint32_t>(pf.Int("flags", 0))});
    }
    // Out-of-range queues are pulled in instead of refused: 7000 becomes 5000 and -5 becomes 0.
    // Clamping happens in 64 bits, before the cast to int, so a huge value cannot wrap into the
    // valid range.
    s.setRenderQueue(static_cast<int>(std::clamp<int64_t>(f.Int("renderQueue", 2000), 0, 5000)));
  });
  ContentTypes::RegisterAsset<Font>("Font", [](Font& font, const Fields& f, ReadContext& ctx) {
    font.setFontNames(f.Strings("fontNames"));
    font.setFontSize(static_cast<int>(f.Int("fontSize", 0)));
    font.setData(BlobBytes(f, "data", ctx));
  });
  // A sound clip carries its WAV file as the blob "wav".
  ContentTypes::RegisterAsset<AudioClip>("AudioClip", [](AudioClip& clip, const Fields& f, ReadContext& ctx) {
    const std::vector<uint8_t> wav = BlobBytes(f, "wav", ctx);
    // A clip without sound data is left as it was created, and this is not an error.
    if (wav.empty()) return;
    // Only WavError is translated, so a caller sees one error type for a bad bundle. The
    // BundleError raised inside the block is not a WavError and passes through unchanged.
    try {
      WavData data = ReadWav(wav);
      if (!clip.Reinitialize(data.channels, data.frequency, std::move(data.samples)))
        throw BundleError("malformed bundle: sound clip '" + clip.name() + "' has no whole frames");
    } catch (const WavError& e) {
      throw BundleError("malformed bundle: sound clip '" + clip.name() + "': " + e.what());
    }
  });
  ContentTypes::RegisterAsset<ShaderVariantCollection>(
      "ShaderVariantCollection", [](ShaderVariantCollection& c, const Fields& f, ReadContext& ctx) {
        for (const auto& v : f.List("variants")) {
          if (!v.is_object()) throw BundleError("malformed bundle: a variant is not a map");
          const Fields vf(v);
          ShaderVariant variant;
          // A variant without a "shader" key is still added, with the shader member left at its
          // default.
          if (const json* s = vf.Find("shader")) variant.shader = ctx.ResolveAs<Shader>(*s);
          variant.passType = static_cast<int>(vf.Int("passType", 0));
          variant.keywords = vf.Strings("keywords");
          c.Add(variant);
        }
      });
}

}  // namespace engine::content
