/*
 * Registers LightProbes and its count field at static initialization; RegisterType may be called
 * again, since it returns early while the name is known.
 */
#include "engine/graphics/LightmapSettings.h"

#include "engine/content/RegistryTypes.h"

namespace engine {

namespace {
const bool registered = (LightProbes::RegisterType(), true);
}

void LightProbes::RegisterType() {
  (void)registered;
  if (TypeRegistry::Find("LightProbes")) return;
  TypeBuilder<LightProbes>("LightProbes").Field("count", &LightProbes::count);
  content::RegisterRegistryAsset<LightProbes>("LightProbes");
}

}  // namespace engine
