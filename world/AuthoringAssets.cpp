/*
 * Registers the authoring types with the engine's type registry and content loader, and gives the
 * level-of-detail records their JSON form. A LodSetting is the "setting" field of a MeshLODAid;
 * its codec hands the `details` list to the vector codec, which needs the LodDetail codec for the
 * elements. Reading starts from a default-made record and overwrites just the keys that are
 * present, so the defaults in the header also decide what an incomplete record means.
 */
#include "world/AuthoringAssets.h"

#include "engine/content/RegistryTypes.h"
#include "resources/animation/AnimationTypes.h"

namespace engine {

// Has to be declared before the code below that uses it: a specialisation that comes after its
// first implicit instantiation is ill-formed.
template <>
struct FieldCodec<ZRender::LodDetail> {
  // The keys are the member names letter for letter, and FromJson looks up the same strings. A key
  // changed on one side only would make that field fall back to its default when read back.
  static nlohmann::json ToJson(const ZRender::LodDetail& d) {
    // Made as an array from the start, so that a record without meshes is written as [] and not as
    // null.
    nlohmann::json meshes = nlohmann::json::array();
    for (const auto& m : d.meshes) meshes.push_back(FieldCodec<Handle<Mesh>>::ToJson(m));
    return {{"fold", d.fold},
            {"CompressLevel", d.CompressLevel},
            {"compress", d.compress},
            {"RemoveSamllParts", d.RemoveSamllParts},
            {"RecalculateNolmals", d.RecalculateNolmals},
            {"NrSteps", d.NrSteps},
            {"ProtectNormals", d.ProtectNormals},
            {"ProtectUV", d.ProtectUV},
            {"ProtectEdage", d.ProtectEdage},
            {"ProtectTriangles", d.ProtectTriangles},
            {"ori", FieldCodec<Handle<Mesh>>::ToJson(d.ori)},
            {"meshes", meshes}};
  }
  // Anything but an object throws JsonValueError. Keys that are not asked for are ignored.
  static ZRender::LodDetail FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a level-of-detail record");
    ZRender::LodDetail d;
    // Picks the codec from the field's own type; decay_t strips the reference that decltype gives
    // for `field`. A missing key leaves the default: {"NrSteps": 4} yields 4 steps and a
    // CompressLevel still at 0.8, 0.5, 0.3, 2.0.
    auto take = [&j](const char* name, auto& field) {
      if (auto it = j.find(name); it != j.end()) field = FieldCodec<std::decay_t<decltype(field)>>::FromJson(*it);
    };
    take("fold", d.fold);
    take("CompressLevel", d.CompressLevel);
    take("compress", d.compress);
    take("RemoveSamllParts", d.RemoveSamllParts);
    take("RecalculateNolmals", d.RecalculateNolmals);
    take("NrSteps", d.NrSteps);
    take("ProtectNormals", d.ProtectNormals);
    take("ProtectUV", d.ProtectUV);
    take("ProtectEdage", d.ProtectEdage);
    take("ProtectTriangles", d.ProtectTriangles);
    take("ori", d.ori);
    take("meshes", d.meshes);
    return d;
  }
};

template <>
struct FieldCodec<ZRender::LodSetting> {
  static nlohmann::json ToJson(const ZRender::LodSetting& s) {
    return {{"lodgroup", s.lodgroup},
            {"shadow", s.shadow},
            {"shadowLevel", s.shadowLevel},
            {"details", FieldCodec<std::vector<ZRender::LodDetail>>::ToJson(s.details)}};
  }
  // Follows the same rule as LodDetail: {"shadow": true} gives a shadow at level 0, the default
  // lodgroup and no details.
  static ZRender::LodSetting FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw JsonValueError("expected a level-of-detail setting");
    ZRender::LodSetting s;
    if (auto it = j.find("lodgroup"); it != j.end()) s.lodgroup = FieldCodec<Vector4>::FromJson(*it);
    if (auto it = j.find("shadow"); it != j.end()) s.shadow = FieldCodec<bool>::FromJson(*it);
    if (auto it = j.find("shadowLevel"); it != j.end()) s.shadowLevel = FieldCodec<int>::FromJson(*it);
    if (auto it = j.find("details"); it != j.end()) s.details = FieldCodec<std::vector<ZRender::LodDetail>>::FromJson(*it);
    return s;
  }
};

}  // namespace engine

namespace ZRender {

// Each block first looks its name up in the registry, so calling this again does not register a
// type twice. The name in the check, in the builder and in the content registration must stay the
// same for that to hold.
void RegisterAuthoringTypes() {
  if (!engine::TypeRegistry::Find("MeshLODAid")) {
    // Where a third argument is given, it names the field's type as text.
    engine::TypeBuilder<MeshLODAid, engine::DataAsset>("MeshLODAid", "DataAsset")
        .Field("Target", &MeshLODAid::Target, "GameObject")
        .Field("setting", &MeshLODAid::setting, "LodSetting");
    engine::content::RegisterRegistryAsset<MeshLODAid>("MeshLODAid");
  }
  if (!engine::TypeRegistry::Find("AniPreviewAid")) {
    engine::TypeBuilder<AniPreviewAid, engine::DataAsset>("AniPreviewAid", "DataAsset")
        .Field("aniFolder", &AniPreviewAid::aniFolder)
        .Field("tpose", &AniPreviewAid::tpose, "Shift[]")
        .Field("bones", &AniPreviewAid::bones, "string[]");
    engine::content::RegisterRegistryAsset<AniPreviewAid>("AniPreviewAid");
  }
  if (!engine::TypeRegistry::Find("MeshShaderType")) {
    engine::TypeBuilder<MeshShaderType, engine::DataAsset>("MeshShaderType", "DataAsset")
        .Field("brushSize", &MeshShaderType::brushSize)
        .Field("brushStronger", &MeshShaderType::brushStronger)
        .Field("brushOrthValue", &MeshShaderType::brushOrthValue)
        .Field("showUV", &MeshShaderType::showUV)
        .Field("textureIndex", &MeshShaderType::textureIndex)
        .Field("brushIndex", &MeshShaderType::brushIndex)
        .Field("isPaint", &MeshShaderType::isPaint)
        .Field("lastIsPaint", &MeshShaderType::lastIsPaint);
    engine::content::RegisterRegistryAsset<MeshShaderType>("MeshShaderType");
  }
  // Types built on Behaviour sit on scene objects, so they are registered as components; the
  // DataAsset types above are registered as assets.
  if (!engine::TypeRegistry::Find("BakePlane")) {
    engine::TypeBuilder<BakePlane, engine::Behaviour>("BakePlane", "Behaviour")
        .Field("Size", &BakePlane::Size)
        .Field("ColorMapPath", &BakePlane::ColorMapPath)
        .Field("ShadowMapPath", &BakePlane::ShadowMapPath)
        .Field("BlendMapPath", &BakePlane::BlendMapPath);
    engine::content::RegisterRegistryComponent<BakePlane>("BakePlane");
  }
  // Comes before TextureSwap, whose `swap` field refers to this type by name.
  ZFramework::Data::TexSwap::RegisterType();
  if (!engine::TypeRegistry::Find("TextureSwap")) {
    engine::TypeBuilder<TextureSwap, engine::Behaviour>("TextureSwap", "Behaviour").Field("swap", &TextureSwap::swap, "TexSwap");
    engine::content::RegisterRegistryComponent<TextureSwap>("TextureSwap");
  }
}

}  // namespace ZRender
