/*
 * Finds a replacement texture by scanning the pack's handles in order, and registers the asset
 * type during static initialisation through RegisterType, whose lookups let it run again without
 * registering twice.
 */
#include "resources/materials/TexSwapPack.h"

#include "engine/content/RegistryTypes.h"

namespace ZFramework::Data {

namespace {
const bool registered = (TexSwapPack::RegisterType(), true);
}  // namespace

TexSwapPack::~TexSwapPack() = default;

engine::Texture2D* TexSwapPack::FindTex(std::string_view name) const {
  for (const auto& h : srcs) {
    // A handle whose texture is gone is skipped before its name is read.
    if (engine::Texture2D* t = h.get(); t && t->name() == name) return t;
  }
  return nullptr;
}

void TexSwapPack::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("TexSwapPack"))
    engine::TypeBuilder<TexSwapPack, engine::DataAsset>("TexSwapPack", "DataAsset")
        .Field("srcs", &TexSwapPack::srcs, "Texture2D[]");
  if (!engine::content::ContentTypes::Find("TexSwapPack"))
    engine::content::RegisterRegistryAsset<TexSwapPack>("TexSwapPack");
}

}  // namespace ZFramework::Data
