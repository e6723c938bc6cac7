// The main-shadow blob from arbitrary bytes: reading never crashes and never reads past the
// blob; a texture is made only when the blob holds every texel it names.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Log.h"
#include "world/bigworld/T2dArrayData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  auto* asset = engine::Object::New<ZRender::T2dArrayData>();
  asset->LoadMainShadow(std::span<const uint8_t>(data, size));
  if (engine::Texture2D* t = asset->mainShadow.get()) (void)t->GetPixel(t->width() - 1, t->height() - 1);
  engine::Object::DestroyImmediate(asset);
  return 0;
}
