// Any byte string either is refused as a bundle or loads; every asset of a loaded bundle can
// then be asked for, instantiated and unloaded without reading out of bounds.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace {

// What loads must build into the same document: the load checks the bytes without building the
// tree, which is built on first use. Any disagreement between the two readers stops the run.
void CheckAgreement(const engine::content::BundleData& data) {
  try {
    const auto& doc = data.document();
    if (doc.at("objects").size() != data.objectCount()) std::abort();
    const auto it = doc.find("assets");
    const std::size_t assets = it == doc.end() ? 0 : it->size();
    if (assets != data.assets.size()) std::abort();
    for (std::size_t i = 0; i < assets; ++i) {
      const auto& a = (*it)[i];
      if (a.at("name").get<std::string>() != data.assets[i].name || a.at("object").get<uint64_t>() != data.assets[i].object)
        std::abort();
    }
    // (An empty name is replaced by the origin's.)
    if (auto n = doc.find("name"); n != doc.end() && !n->get<std::string>().empty() && n->get<std::string>() != data.name)
      std::abort();
  } catch (const std::exception&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Clear();
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
  if (bundle) {
    CheckAgreement(bundle->data());
    for (const auto& name : bundle->GetAllAssetNames()) {
      engine::Object* obj = bundle->LoadAsset(name);
      if (auto* go = dynamic_cast<engine::GameObject*>(obj)) {
        if (auto* copy = engine::Instantiate(go)) engine::Object::DestroyImmediate(copy);
      }
    }
    for (std::size_t i = 0; i < bundle->data().objectCount() && i < 64; ++i) bundle->ObjectAt(i);
    bundle->Unload(true);
  }
  engine::Object::ProcessPendingDestroys();
  // Unloading with objects leaves nothing behind.
  if (engine::Object::LiveObjectCount() != 0) std::abort();
  return 0;
}
