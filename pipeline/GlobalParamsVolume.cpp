/*
 * Declares the volume's parameters to the engine in two ways: the constructor hands each
 * instance's parameters to the base class as pointers, and RegisterType describes the same members
 * by name for the type registry. GlobalParamsPass::Execute later fetches the component from the
 * volume stack and reads the values. The two lists here name the same members in the same order,
 * and a parameter added to the class needs an entry in both. To have an effect on the shaders, it
 * must also be read in Execute.
 */
#include "pipeline/GlobalParamsVolume.h"

#include "engine/srp/VolumeTypes.h"

namespace Lumeth::Rendering {

GlobalParamsVolume::GlobalParamsVolume() {
  // The pointers lead to members of this very object, so every instance has to pass its own list.
  // Two sets of fog parameters stand side by side: heightFogColor to fogNoiseSpeed feed the
  // globals with the qmtx_ prefix, while those beginning with globalFog feed the _GlobalFog ones.
  // The switch globalParamsEnabled governs both sets, since Execute returns before publishing
  // anything when it is off. The last entry, globalParamsGradual, is not published itself but sets
  // how slowly the others ease.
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

void GlobalParamsVolume::RegisterType() {
  // A second call finds the name and returns, so registration can be requested from several places
  // without adding the type twice.
  if (engine::TypeRegistry::Find("GlobalParamsVolume")) return;
  // Each entry ties a name to a member pointer, not to an object, so a single registration serves
  // all instances. The names are plain strings that the compiler does not check against the
  // members: renaming a field in C++ leaves its registered name as it was, and a mismatched pair
  // of the same parameter type would still compile. The string given to the builder must also stay
  // equal to the one looked up above, or the early return would no longer recognise the type.
  engine::VolumeComponentBuilder<GlobalParamsVolume>("GlobalParamsVolume")
      .Parameter("globalParamsEnabled", &GlobalParamsVolume::globalParamsEnabled)
      .Parameter("globalSceneColor", &GlobalParamsVolume::globalSceneColor)
      .Parameter("globalSceneDirectDiffuse", &GlobalParamsVolume::globalSceneDirectDiffuse)
      .Parameter("globalSceneDirectSpecular", &GlobalParamsVolume::globalSceneDirectSpecular)
      .Parameter("globalSceneIndirectColor", &GlobalParamsVolume::globalSceneIndirectColor)
      .Parameter("globalSceneIndirectSpecularColor", &GlobalParamsVolume::globalSceneIndirectSpecularColor)
      .Parameter("globalSceneIndirectDiffuse", &GlobalParamsVolume::globalSceneIndirectDiffuse)
      .Parameter("globalSceneIndirectSpecular", &GlobalParamsVolume::globalSceneIndirectSpecular)
      .Parameter("globalCharColor", &GlobalParamsVolume::globalCharColor)
      .Parameter("globalCharDirectDiffuse", &GlobalParamsVolume::globalCharDirectDiffuse)
      .Parameter("globalCharDirectSpecular", &GlobalParamsVolume::globalCharDirectSpecular)
      .Parameter("globalCharIndirectDiffuse", &GlobalParamsVolume::globalCharIndirectDiffuse)
      .Parameter("globalCharIndirectSpecular", &GlobalParamsVolume::globalCharIndirectSpecular)
      .Parameter("globalCharSkyColor", &GlobalParamsVolume::globalCharSkyColor)
      .Parameter("globalCharEquatorColor", &GlobalParamsVolume::globalCharEquatorColor)
      .Parameter("globalCharGroundColor", &GlobalParamsVolume::globalCharGroundColor)
      .Parameter("globalMatCap", &GlobalParamsVolume::globalMatCap)
      .Parameter("globalCharAO", &GlobalParamsVolume::globalCharAO)
      .Parameter("globalCharPointLight", &GlobalParamsVolume::globalCharPointLight)
      .Parameter("globalCharLightColor", &GlobalParamsVolume::globalCharLightColor)
      .Parameter("globalCharLightAngle", &GlobalParamsVolume::globalCharLightAngle)
      .Parameter("globalCharRoughness", &GlobalParamsVolume::globalCharRoughness)
      .Parameter("globalCSMIntensity", &GlobalParamsVolume::globalCSMIntensity)
      .Parameter("globalVSMIntensity", &GlobalParamsVolume::globalVSMIntensity)
      .Parameter("globalMaskIntensity", &GlobalParamsVolume::globalMaskIntensity)
      .Parameter("globalPlanarShadowIntensity", &GlobalParamsVolume::globalPlanarShadowIntensity)
      .Parameter("heightFogColor", &GlobalParamsVolume::heightFogColor)
      .Parameter("heightFogTop", &GlobalParamsVolume::heightFogTop)
      .Parameter("heightFogBottom", &GlobalParamsVolume::heightFogBottom)
      .Parameter("depthFogColor", &GlobalParamsVolume::depthFogColor)
      .Parameter("start", &GlobalParamsVolume::start)
      .Parameter("end", &GlobalParamsVolume::end)
      .Parameter("fogNoiseMap", &GlobalParamsVolume::fogNoiseMap)
      .Parameter("fogNoiseIntensity", &GlobalParamsVolume::fogNoiseIntensity)
      .Parameter("fogNoiseTiling", &GlobalParamsVolume::fogNoiseTiling)
      .Parameter("fogNoiseSpeed", &GlobalParamsVolume::fogNoiseSpeed)
      .Parameter("globalFogEndColor", &GlobalParamsVolume::globalFogEndColor)
      .Parameter("globalFogStartColor", &GlobalParamsVolume::globalFogStartColor)
      .Parameter("globalFogDistance", &GlobalParamsVolume::globalFogDistance)
      .Parameter("globalFogSky", &GlobalParamsVolume::globalFogSky)
      .Parameter("globalFogHeightEnabled", &GlobalParamsVolume::globalFogHeightEnabled)
      .Parameter("globalFogHeightRelative", &GlobalParamsVolume::globalFogHeightRelative)
      .Parameter("globalFogHeight", &GlobalParamsVolume::globalFogHeight)
      .Parameter("globalFogNoiseEnabled", &GlobalParamsVolume::globalFogNoiseEnabled)
      .Parameter("globalFogNoise", &GlobalParamsVolume::globalFogNoise)
      .Parameter("globalFogNoiseIntensity", &GlobalParamsVolume::globalFogNoiseIntensity)
      .Parameter("globalFogNoiseTiling", &GlobalParamsVolume::globalFogNoiseTiling)
      .Parameter("globalFogNoiseSpeed", &GlobalParamsVolume::globalFogNoiseSpeed)
      .Parameter("globalParamsGradual", &GlobalParamsVolume::globalParamsGradual);
}

}  // namespace Lumeth::Rendering
