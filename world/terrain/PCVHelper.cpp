/*
 * Lists a scene's visibility assets as plain pointers and registers the behaviour that holds them.
 */
#include "world/terrain/PCVHelper.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

std::vector<PCVBakeData*> PCVHelper::GetBakeAllData() {
  std::vector<PCVBakeData*> out;
  out.reserve(bakeDatas.size());
  // Empty handles are kept as null, so positions in the result match bakeDatas.
  for (const auto& h : bakeDatas) out.push_back(h.get());
  return out;
}

void PCVHelper::RegisterType() {
  // The asset type goes first because the field below names it.
  PCVBakeData::RegisterType();
  if (engine::TypeRegistry::Find("PCVHelper")) return;
  engine::TypeBuilder<PCVHelper, engine::Behaviour>("PCVHelper", "Behaviour")
      .Field("bakeDatas", &PCVHelper::bakeDatas, "PCVBakeData[]")
      .Register();
  engine::content::RegisterRegistryComponent<PCVHelper>("PCVHelper");
}

}  // namespace ZRender
