/*
 * Shows replacement textures from an asset bundle by exchanging native texture pointers, and
 * restores the originals on destruction. OnEnable requests the bundle once, Call performs the swap
 * when the answer arrives, and OnDestroy undoes it. Whether `oris` holds a value tells OnDestroy
 * if the answer has come, and so which side releases the bundle.
 */
#include "resources/materials/TexSwap.h"

#include "assets/bundles/ABManager.h"
#include "engine/content/RegistryTypes.h"
#include "resources/materials/TexSwapPack.h"

namespace ZFramework::Data {

namespace {
const bool registered = (TexSwap::RegisterType(), true);

// The answer reaches the asset while it lives; once it is gone, what it asked for is released.
struct Answer {
  // A handle and a copied name, because the asset may be gone before the answer arrives.
  engine::Handle<TexSwap> self;
  std::string pack;
  void operator()(engine::AssetBundle* bundle, const std::string& key) const {
    if (TexSwap* swap = self.get()) {
      swap->Call(bundle, key);
    } else {
      ABManager::UnloadS(pack, true);
    }
  }
};
}  // namespace

TexSwap::~TexSwap() = default;

void TexSwap::OnEnable() {
  if (_init) return;
  _init = true;
  ABManager::LoadSingleAsync(pack, Answer{engine::Handle<TexSwap>(this), pack}, false);
}

void TexSwap::Call(engine::AssetBundle* bundle, const std::string&) {
  if (_dispose) {
    ABManager::UnloadS(pack, true);
    return;
  }
  // Set before any early return, so OnDestroy releases the bundle even when nothing was swapped.
  // Zero marks a source left unchanged.
  oris.emplace(srcs.size(), 0);
  TexSwapPack* replacements = nullptr;
  if (bundle) {
    std::vector<engine::Object*> assets = bundle->LoadAllAssets();
    // Only the bundle's first asset is considered.
    if (!assets.empty()) replacements = dynamic_cast<TexSwapPack*>(assets.front());
  }
  if (!replacements) return;
  for (size_t i = 0; i < srcs.size(); ++i) {
    engine::Texture2D* src = srcs[i].get();
    // An entry without source or name stays as it is.
    if (!src || i >= names.size() || names[i].empty()) continue;
    engine::Texture2D* with = replacements->FindTex(names[i]);
    if (!with) continue;
    // Read before the update, after which the source would report the replacement's pointer.
    const std::intptr_t before = src->GetNativeTexturePtr();
    if (src->UpdateExternalTexture(with->GetNativeTexturePtr())) (*oris)[i] = before;
  }
}

void TexSwap::OnDestroy() {
  if (_dispose) return;
  _dispose = true;
  if (!oris) return;  // the answer, when it comes, releases the bundle
  // Originals go back before the bundle is released, so no living source still points at a
  // replacement from it.
  for (size_t i = 0; i < oris->size() && i < srcs.size(); ++i) {
    if ((*oris)[i] == 0) continue;
    if (engine::Texture2D* src = srcs[i].get()) src->UpdateExternalTexture((*oris)[i]);
  }
  ABManager::UnloadS(pack, true);
}

void TexSwap::RegisterType() {
  (void)registered;
  if (!engine::TypeRegistry::Find("TexSwap"))
    engine::TypeBuilder<TexSwap, engine::DataAsset>("TexSwap", "DataAsset")
        .Field("srcs", &TexSwap::srcs, "Texture2D[]")
        .Field("pack", &TexSwap::pack)
        .Field("names", &TexSwap::names);
  if (!engine::content::ContentTypes::Find("TexSwap")) engine::content::RegisterRegistryAsset<TexSwap>("TexSwap");
}

}  // namespace ZFramework::Data
