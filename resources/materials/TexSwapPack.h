#pragma once
// The replacement textures of a texture swap: the first asset of the swap's bundle.
#include <string_view>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/graphics/Texture.h"

namespace ZFramework::Data {

class TexSwapPack : public engine::DataAsset {
 public:
  ~TexSwapPack() override;

  std::vector<engine::Handle<engine::Texture2D>> srcs;

  // The first existing texture of srcs named name (ordinal); null when there is none.
  engine::Texture2D* FindTex(std::string_view name) const;

  static void RegisterType();
};

}  // namespace ZFramework::Data
