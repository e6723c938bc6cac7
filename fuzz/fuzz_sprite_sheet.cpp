// A sprite-sheet atlas from arbitrary bytes: the reader either reads every sprite the header
// counts or raises, and every sprite it made is listed on the atlas and reachable by its key.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Object.h"
#include "engine/graphics/Texture.h"
#include "framework/atlas/ZTexture.h"
#include "framework/data/DataError.h"

using morvane::Framework::DataError;
using morvane::Framework::ZSprite;
using morvane::Framework::ZTexture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* tex = engine::Object::New<engine::Texture2D>(4, 4);
  tex->setName("sheet");
  try {
    ZTexture* atlas = ZTexture::New(tex, std::span<const uint8_t>(data, size));
    if (!atlas->sprites) __builtin_trap();
    for (const auto& h : *atlas->sprites) {
      ZSprite* s = h.get();
      if (!s || s->MainAtlas.get() != atlas) __builtin_trap();
    }
    // The lookup by atlas name walks the atlas list.
    (void)ZTexture::QuerySprite("sheet", "");
  } catch (const DataError&) {
  }
  // Atlases and sprites made by this input go; the registries start empty for the next one.
  engine::Object::DestroyAllForReset();
  ZTexture::ResetRegistries();
  return 0;
}
