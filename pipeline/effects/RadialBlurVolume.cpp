/*
 * Registers the blur and ripple volumes by name, with the parameters their constructors list, in
 * the same order.
 */
#include "pipeline/effects/RadialBlurVolume.h"

#include "engine/core/TypeRegistry.h"
#include "pipeline/VolumeParameterNames.h"

namespace Lumeth::Rendering {

void RadialBlurVolume::RegisterType() {
  // The two types are guarded separately, so either can be registered without the other, and a
  // repeated call does nothing.
  if (engine::TypeRegistry::Find("RadialBlurVolume")) return;
  engine::VolumeComponentBuilder<RadialBlurVolume>("RadialBlurVolume")
      .Parameter("globalParamsEnabled", &RadialBlurVolume::globalParamsEnabled)
      .Parameter("material", &RadialBlurVolume::material)
      .Parameter("amount", &RadialBlurVolume::amount);
}

void RippleVolume::RegisterType() {
  if (engine::TypeRegistry::Find("RippleVolume")) return;
  engine::VolumeComponentBuilder<RippleVolume>("RippleVolume")
      .Parameter("globalParamsEnabled", &RippleVolume::globalParamsEnabled)
      .Parameter("material", &RippleVolume::material);
}

}  // namespace Lumeth::Rendering
