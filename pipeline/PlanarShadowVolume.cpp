/*
 * Registers the volume's three parameters by name, each tied to its member. If the registry
 * already knows the type name, the call returns before building anything.
 */
#include "pipeline/PlanarShadowVolume.h"

#include "engine/srp/VolumeTypes.h"

namespace Lumeth::Rendering {

void PlanarShadowVolume::RegisterType() {
  if (engine::TypeRegistry::Find("PlanarShadowVolume")) return;
  engine::VolumeComponentBuilder<PlanarShadowVolume>("PlanarShadowVolume")
      .Parameter("globalParamsEnabled", &PlanarShadowVolume::globalParamsEnabled)
      .Parameter("usePlanarShadow", &PlanarShadowVolume::usePlanarShadow)
      .Parameter("shadowDistanceSqr", &PlanarShadowVolume::shadowDistanceSqr);
}

}  // namespace Lumeth::Rendering
