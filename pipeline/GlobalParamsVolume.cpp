#include "pipeline/GlobalParamsVolume.h"

namespace Lumeth::Rendering {

GlobalParamsVolume::GlobalParamsVolume() {
  Parameters({&globalParamsEnabled, &globalSceneColor, &globalSceneDirectDiffuse, &globalSceneDirectSpecular,
              &globalSceneIndirectColor, &globalSceneIndirectSpecularColor, &globalSceneIndirectDiffuse,
              &globalSceneIndirectSpecular, &globalCharColor, &globalCharDirectDiffuse, &globalCharDirectSpecular,
              &globalCharIndirectDiffuse, &globalCharIndirectSpecular, &globalCharSkyColor, &globalCharEquatorColor,
              &globalCharGroundColor, &globalMatCap, &globalCharAO, &globalCharPointLight, &globalCharLightColor,
              &globalCharLightAngle, &globalCharRoughness, &globalCSMIntensity, &globalVSMIntensity,
              &globalMaskIntensity, &globalPlanarShadowIntensity, &heightFogColor, &heightFogTop, &heightFogBottom,
              &depthFogColor, &start, &end, &fogNoiseMap, &fogNoiseIntensity, &fogNoiseTiling, &fogNoiseSpeed,
              &globalFogEndColor, &globalFogStartColor, &globalFogDistance, &globalFogSky, &globalFogHeightEnabled,
              &globalFogHeightRelative, &globalFogHeight, &globalFogNoiseEnabled, &globalFogNoise,
              &globalFogNoiseIntensity, &globalFogNoiseTiling, &globalFogNoiseSpeed, &globalParamsGradual});
}

}  // namespace Lumeth::Rendering
