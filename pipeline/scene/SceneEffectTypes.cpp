// The scene-effect behaviours and their records in the type registry, fields in declaration
// order. Scripts do not reach them: no bindings are opened for them.
#include "pipeline/scene/SceneEffectTypes.h"

#include "engine/content/RegistryTypes.h"
#include "engine/core/RecordCodec.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "pipeline/scene/LightmapHandle.h"
#include "pipeline/scene/MirrorRender.h"
#include "pipeline/scene/PlanarReflection.h"
#include "pipeline/scene/SceneSetting.h"

namespace engine {
// These specialisations stand ahead of the RegisterType bodies because C++ requires an explicit
// specialisation to be declared before the first use that would instantiate it. Each Name()
// repeats the string its record is registered under below, so the two have to change together.
template <>
struct FieldCodec<Mirror::PlanarReflection::PlanarReflectionSettings>
    : RegistryRecordCodec<Mirror::PlanarReflection::PlanarReflectionSettings> {
  static std::string Name() { return "PlanarReflectionSettings"; }
};
template <>
struct FieldCodec<SceneSetting::WindSetting> : RegistryRecordCodec<SceneSetting::WindSetting> {
  static std::string Name() { return "WindSetting"; }
};
// The wind is held by a pointer that may be empty, so it takes the optional codec, under the same
// record name as the plain value.
template <>
struct FieldCodec<std::shared_ptr<SceneSetting::WindSetting>> : OptionalRecordCodec<SceneSetting::WindSetting> {
  static std::string Name() { return "WindSetting"; }
};
template <>
struct FieldCodec<LightmapHandle::LightInfo> : RegistryRecordCodec<LightmapHandle::LightInfo> {
  static std::string Name() { return "LightInfo"; }
};
}  // namespace engine

namespace Mirror {

// Registers the enum and the settings record before the behaviour whose fields use them. The early
// return makes a repeated call do nothing while the type is still in the registry.
void PlanarReflection::RegisterType() {
  if (engine::TypeRegistry::Find("PlanarReflection")) return;
  // Names and numbers have to match the enum in the header, and the type name, spelled as it is,
  // is repeated by the field below.
  engine::TypeRegistry::RegisterEnum({"ResolutionMulltiplier", {{"Full", 0}, {"Half", 1}, {"Third", 2}, {"Quarter", 3}}});
  using Settings = PlanarReflectionSettings;
  engine::TypeBuilder<Settings>("PlanarReflectionSettings")
      .Field("m_ResolutionMultiplier", &Settings::m_ResolutionMultiplier, "ResolutionMulltiplier")
      .Field("m_ClipPlaneOffset", &Settings::m_ClipPlaneOffset)
      .Field("m_ReflectLayers", &Settings::m_ReflectLayers, "LayerMask")
      .Field("m_Shadows", &Settings::m_Shadows)
      .DefaultFactory();
  using Data = PlanarReflectionSettingData;
  // The default constructor reads the live engine settings, so a default-made record holds the fog
  // and LOD values of that moment, not the initialisers in the header.
  engine::TypeBuilder<Data>("PlanarReflectionSettingData")
      .Field("_fog", &Data::_fog)
      .Field("_maxLod", &Data::_maxLod)
      .Field("_lodBias", &Data::_lodBias)
      .DefaultFactory();
  // Only the configured fields are listed; the reflection camera and texture are made at run time
  // and stay out of the record.
  engine::TypeBuilder<PlanarReflection, engine::Behaviour>("PlanarReflection", "Behaviour")
      .Field("m_settings", &PlanarReflection::m_settings)
      .Field("target", &PlanarReflection::target, "GameObject")
      .Field("m_planeOffset", &PlanarReflection::m_planeOffset);
  engine::content::RegisterRegistryComponent<PlanarReflection>("PlanarReflection");
}

// The capture camera, its depth texture and the cached instance are left out of the record; only
// the override flag, mesh and material are fields.
void MirrorRender::RegisterType() {
  if (engine::TypeRegistry::Find("MirrorRender")) return;
  engine::TypeBuilder<MirrorRender, engine::Behaviour>("MirrorRender", "Behaviour")
      .Field("computeOverride", &MirrorRender::computeOverride)
      .Field("mirrorMesh", &MirrorRender::mirrorMesh, "Mesh")
      .Field("mirrorMaterial", &MirrorRender::mirrorMaterial, "Material");
  engine::content::RegisterRegistryComponent<MirrorRender>("MirrorRender");
}

}  // namespace Mirror

// WindSetting goes in first because the behaviour's single field holds one. A field added to the
// struct needs its own line here to become part of the record.
void SceneSetting::RegisterType() {
  if (engine::TypeRegistry::Find("SceneSetting")) return;
  engine::TypeBuilder<WindSetting>("WindSetting")
      .Field("WindMap", &WindSetting::WindMap, "Texture2D")
      .Field("_GrassIntensity", &WindSetting::_GrassIntensity)
      .Field("_FoliageIntensity", &WindSetting::_FoliageIntensity)
      .Field("_TrunkIntensity", &WindSetting::_TrunkIntensity)
      .Field("windStrength", &WindSetting::windStrength)
      .Field("grassWaveFrequence", &WindSetting::grassWaveFrequence)
      .Field("windGrassScale", &WindSetting::windGrassScale)
      .DefaultFactory();
  engine::TypeBuilder<SceneSetting, engine::Behaviour>("SceneSetting", "Behaviour").Field("wind", &SceneSetting::wind);
  engine::content::RegisterRegistryComponent<SceneSetting>("SceneSetting");
}

// LightInfo is registered first, since the behaviour's only field is named as an array of it.
void LightmapHandle::RegisterType() {
  if (engine::TypeRegistry::Find("LightmapHandle")) return;
  engine::TypeBuilder<LightInfo>("LightInfo")
      .Field("renderer", &LightInfo::renderer, "Renderer")
      .Field("lightmapIndex", &LightInfo::lightmapIndex)
      .Field("lightmapScaleOffset", &LightInfo::lightmapScaleOffset)
      .DefaultFactory();
  engine::TypeBuilder<LightmapHandle, engine::Behaviour>("LightmapHandle", "Behaviour")
      .Field("lights", &LightmapHandle::lights, "LightInfo[]");
  engine::content::RegisterRegistryComponent<LightmapHandle>("LightmapHandle");
}

namespace Lumeth::Rendering {

// Each call checks for its own behaviour name, so a repeat adds only those the registry lacks.
// None of the four uses another's records, so their order is free.
void RegisterSceneEffectTypes() {
  Mirror::PlanarReflection::RegisterType();
  Mirror::MirrorRender::RegisterType();
  SceneSetting::RegisterType();
  LightmapHandle::RegisterType();
}

}  // namespace Lumeth::Rendering
