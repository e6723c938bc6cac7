/*
 * Describes SkyboxVolume to the engine's type registry by pairing each parameter's name with its
 * member pointer.
 */
#include "pipeline/effects/SkyboxVolume.h"

#include "engine/core/TypeRegistry.h"
#include "pipeline/VolumeParameterNames.h"

namespace Lumeth::Rendering {

void SkyboxVolume::RegisterType() {
  // A second call finds the name and leaves, so the type is not built twice.
  if (engine::TypeRegistry::Find("SkyboxVolume")) return;
  // The chain lists the same parameters in the same order as the constructor's Parameters call, so
  // a new one needs the member, an entry there and an entry here.
  engine::VolumeComponentBuilder<SkyboxVolume>("SkyboxVolume")
      .Parameter("globalParamsEnabled", &SkyboxVolume::globalParamsEnabled)
      .Parameter("skyboxQuadMat", &SkyboxVolume::skyboxQuadMat)
      .Parameter("followFOV", &SkyboxVolume::followFOV)
      .Parameter("maxFOV", &SkyboxVolume::maxFOV)
      .Parameter("layerNum", &SkyboxVolume::layerNum)
      .Parameter("skyMap", &SkyboxVolume::skyMap)
      .Parameter("skyMapScaleOffset", &SkyboxVolume::skyMapScaleOffset)
      .Parameter("skyMap1", &SkyboxVolume::skyMap1)
      .Parameter("skyMap1Tint", &SkyboxVolume::skyMap1Tint)
      .Parameter("skyMap1ScaleOffset", &SkyboxVolume::skyMap1ScaleOffset)
      .Parameter("skyMap2", &SkyboxVolume::skyMap2)
      .Parameter("skyMap2Tint", &SkyboxVolume::skyMap2Tint)
      .Parameter("skyMap2ScaleOffset", &SkyboxVolume::skyMap2ScaleOffset)
      .Parameter("skyMap3", &SkyboxVolume::skyMap3)
      .Parameter("skyMap3Tint", &SkyboxVolume::skyMap3Tint)
      .Parameter("skyMap3ScaleOffset", &SkyboxVolume::skyMap3ScaleOffset)
      .Parameter("skyFogTop", &SkyboxVolume::skyFogTop)
      .Parameter("skyFogBottom", &SkyboxVolume::skyFogBottom);
}

}  // namespace Lumeth::Rendering
