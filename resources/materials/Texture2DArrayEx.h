#pragma once
// A 2D texture array whose slices are single textures kept in bundles of their own, one bundle
// per slice named "texa/" followed by the slice's guid. The array is made empty on first use; a
// slice is loaded (category bucket "sd", auto-unload) and copied in on the device when asked for,
// at most once. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/Texture.h"

namespace ZRender {

class Texture2DArrayEx : public engine::DataAsset {
 public:
  Texture2DArrayEx() = default;
  ~Texture2DArrayEx() override;

  std::vector<std::string> guids;  // per slice, 32 lower-case hex characters; empty: no texture
  std::string key;
  engine::TextureFormat format = engine::TextureFormat::RGBA32;
  engine::TextureFormat formatA = engine::TextureFormat::RGBA32;
  engine::FilterMode filterMode = engine::FilterMode::Bilinear;
  engine::TextureWrapMode wrapMode = engine::TextureWrapMode::Repeat;
  int32_t MipMap = 1;
  bool Linear = false;
  int32_t width = 0;
  int32_t high = 0;
  int32_t depth = 0;
  engine::Handle<engine::Texture2DArray> _tex;
  bool _dispose = false;
  std::vector<uint8_t> states;  // per slice, 1 once its bundle was requested

  // The array texture, made on first use.
  engine::Texture2DArray* texture();
  // Requests slice index's bundle once; an index outside guids does nothing.
  void Require(int32_t index);
  // The bundle answer: copies the texture named key into the slice whose guid follows "texa/".
  void OnDone(engine::AssetBundle* bundle, const std::string& bundleKey);
  // Sets _dispose and destroys the array; later answers change nothing.
  void OnDestroy() override;

  static void RegisterType();
};

}  // namespace ZRender
