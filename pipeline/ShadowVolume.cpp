/*
 * Publishes the shadow volume's seven parameters to the type registry, pairing each name with its
 * member.
 */
#include "pipeline/ShadowVolume.h"

#include "engine/core/TypeRegistry.h"
#include "pipeline/VolumeParameterNames.h"

namespace Lumeth::Rendering {

void ShadowVolume::RegisterType() {
  // The name lookup makes repeated calls harmless: once "ShadowVolume" is known, the builder is
  // not run again.
  if (engine::TypeRegistry::Find("ShadowVolume")) return;
  engine::VolumeComponentBuilder<ShadowVolume>("ShadowVolume")
      .Parameter("globalParamsEnabled", &ShadowVolume::globalParamsEnabled)
      .Parameter("lowShadowMapSize", &ShadowVolume::lowShadowMapSize)
      .Parameter("midShadowMapSize", &ShadowVolume::midShadowMapSize)
      .Parameter("highShadowMapSize", &ShadowVolume::highShadowMapSize)
      .Parameter("depthBias", &ShadowVolume::depthBias)
      .Parameter("normalBias", &ShadowVolume::normalBias)
      .Parameter("slopeBias", &ShadowVolume::slopeBias);
}

}  // namespace Lumeth::Rendering
