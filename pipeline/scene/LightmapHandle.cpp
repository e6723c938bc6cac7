/*
 * Copies stored placements onto renderers in list order, so a repeated renderer keeps its last
 * entry.
 */
#include "pipeline/scene/LightmapHandle.h"

void LightmapHandle::Start() {
  for (const LightInfo& info : lights) {
    engine::Renderer* r = info.renderer.get();
    if (!r) continue;
    r->setLightmapIndex(info.lightmapIndex);
    r->setLightmapScaleOffset(info.lightmapScaleOffset);
  }
}
