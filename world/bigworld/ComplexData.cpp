#include "world/bigworld/ComplexData.h"

#include <exception>
#include <string>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Log.h"

namespace ZRender {

void ComplexData::Initial() {
  if (bd.empty()) return;
  try {
    table_ = Buffer();
    table_.Read(bd);
    prefabs = table_.Get<ComplexPrefab>(id0);
    rinfos = table_.Get<RenderInfoD>(id1);
    lights.clear();
    if (auto l = table_.Get2<MRenderInfo>(id2)) lights.assign(l->begin(), l->end());
    renders = table_.Get<ComplexRender>(id3);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("building data '") + name() + "' cannot be read: " + e.what());
    prefabs = nullptr;
    rinfos = nullptr;
    lights.clear();
    renders = nullptr;
  }
}

void ComplexData::RegisterType() {
  if (engine::TypeRegistry::Find("ComplexData")) return;
  engine::TypeBuilder<ComplexData, engine::DataAsset>("ComplexData", "DataAsset")
      .Field("layer", &ComplexData::layer)
      .Field("maxSD", &ComplexData::maxSD)
      .Field("id0", &ComplexData::id0)
      .Field("id1", &ComplexData::id1)
      .Field("bd", &ComplexData::bd)
      .Field("id2", &ComplexData::id2)
      .Field("id3", &ComplexData::id3)
      .Register();
  engine::content::RegisterRegistryAsset<ComplexData>("ComplexData");
}

}  // namespace ZRender
