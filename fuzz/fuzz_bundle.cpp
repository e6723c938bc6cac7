// Any byte string either is refused as a bundle or loads; every asset of a loaded bundle can
// then be asked for, instantiated and unloaded without reading out of bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Log::Clear();
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size));
  if (bundle) {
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
