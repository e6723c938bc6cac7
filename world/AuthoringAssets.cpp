#include "world/AuthoringAssets.h"

#include "engine/content/RegistryTypes.h"

namespace ZRender {

void RegisterAuthoringTypes() {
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
  if (!engine::TypeRegistry::Find("BakePlane")) {
    engine::TypeBuilder<BakePlane, engine::Behaviour>("BakePlane", "Behaviour")
        .Field("Size", &BakePlane::Size)
        .Field("ColorMapPath", &BakePlane::ColorMapPath)
        .Field("ShadowMapPath", &BakePlane::ShadowMapPath)
        .Field("BlendMapPath", &BakePlane::BlendMapPath);
    engine::content::RegisterRegistryComponent<BakePlane>("BakePlane");
  }
}

}  // namespace ZRender
