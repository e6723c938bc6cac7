// A scene bundle with the render pipeline's types known (volume profiles and their components,
// volumes, cameras, posed game objects): any byte string is refused or loads, and every asset
// can be asked for, instantiated and unloaded without reading out of bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/content/AssetBundle.h"
#include "engine/content/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "pipeline/PipelineTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (Lumeth::Rendering::RegisterPipelineTypes(), true);
  (void)registered;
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
