/*
 * Moves a light-map set between this asset and the engine's global settings: Apply writes mode,
 * probes and maps out, and Copy reads the same three back, replacing what the asset held.
 */
#include "world/LightmapEx.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

void LightmapEx::Apply() const {
  engine::LightmapSettings::setLightmapsMode(lightmapsMode);
  engine::LightmapSettings::setLightProbes(lightProbes.get());
  std::vector<engine::LightmapData> maps;
  maps.reserve(lightex.size());
  // Each entry keeps its position, so index i in lightex is index i in the installed list.
  for (const auto& e : lightex) maps.push_back({e.lightmapColor, e.lightmapDir, e.shadowMask});
  engine::LightmapSettings::setLightmaps(std::move(maps));
}

void LightmapEx::Copy() {
  lightmapsMode = engine::LightmapSettings::lightmapsMode();
  lightProbes = engine::LightmapSettings::lightProbes();
  // Without this, a repeated Copy would append the current maps to those of the previous one.
  lightex.clear();
  for (const auto& m : engine::LightmapSettings::lightmaps()) lightex.push_back({m.lightmapColor, m.lightmapDir, m.shadowMask});
}

void LightmapEx::RegisterType() {
  if (engine::TypeRegistry::Find("LightmapEx")) return;
  engine::TypeBuilder<LightmapEx, engine::DataAsset>("LightmapEx", "DataAsset")
      .Field("lightex", &LightmapEx::lightex, "LightmapDataEx[]")
      .Field("lightmapsMode", &LightmapEx::lightmapsMode, "LightmapsMode")
      .Field("lightProbes", &LightmapEx::lightProbes, "LightProbes");
  engine::content::RegisterRegistryAsset<LightmapEx>("LightmapEx");
}

}  // namespace ZRender
