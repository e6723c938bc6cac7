#pragma once
// Replaces the images of app textures by same-named textures of a bundle while the asset is
// loaded: each listed texture points at its replacement's native image (no material changes),
// and gets its own image back when the asset goes. The bundle (whose first asset is a
// TexSwapPack) stays loaded, reference-counted, while the swap is in force. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/TextAsset.h"
#include "engine/graphics/Texture.h"

namespace ZFramework::Data {

class TexSwap : public engine::DataAsset {
 public:
  ~TexSwap() override;

  std::vector<engine::Handle<engine::Texture2D>> srcs;  // the textures to change
  std::string pack;                                     // key of the bundle with the replacements
  std::vector<std::string> names;                       // per source, its replacement's name
  std::optional<std::vector<std::intptr_t>> oris;       // saved images; 0 where nothing changed
  bool _dispose = false;
  bool _init = false;

  // When the asset is enabled: requests the bundle once (no auto-unload).
  void OnEnable() override;
  // The bundle answer.
  void Call(engine::AssetBundle* bundle, const std::string& key);
  // Once: restores the changed textures and releases the bundle, or leaves the release to the
  // answer still to come.
  void OnDestroy() override;

  static void RegisterType();
};

}  // namespace ZFramework::Data
