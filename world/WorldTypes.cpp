#include "engine/content/RegistryTypes.h"
#include "engine/graphics/LightmapSettings.h"
#include "world/AuthoringAssets.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "world/LightmapEx.h"
#include "world/MaterialBatchRender.h"
#include "world/SceneNode.h"
#include "world/ZSceneMgr.h"

namespace ZRender {

void RegisterWorldTypes() {
  engine::LightProbes::RegisterType();
  // Data bundles may carry a plain data asset (a world without data).
  if (!engine::TypeRegistry::Find("DataAsset")) engine::TypeBuilder<engine::DataAsset>("DataAsset").Register();
  if (!engine::content::ContentTypes::Find("DataAsset")) engine::content::RegisterRegistryAsset<engine::DataAsset>("DataAsset");
  LightmapEx::RegisterType();
  SceneNode::RegisterType();
  RegisterAuthoringTypes();
  if (!engine::TypeRegistry::Find("CustomRender")) {
    engine::TypeBuilder<CustomRender, engine::Behaviour>("CustomRender", "Behaviour")
        .Field("CastShadow", &CustomRender::CastShadow)
        .Field("UseTileMap", &CustomRender::UseTileMap)
        .Field("LookDistance", &CustomRender::LookDistance)
        .Field("mesh", &CustomRender::mesh, "Mesh")
        .Field("material", &CustomRender::material, "Material")
        .Field("bufferCount", &CustomRender::bufferCount);
  }
  if (!engine::TypeRegistry::Find("MaterialBatchRender")) {
    engine::TypeBuilder<MaterialBatchRender, CustomRender>("MaterialBatchRender", "CustomRender")
        .Field("Meshes", &MaterialBatchRender::Meshes, "Mesh[]")
        .Field("Materials", &MaterialBatchRender::Materials, "Material[]")
        .Field("EntityData", &MaterialBatchRender::EntityData, "byte[]")
        .Field("LodData", &MaterialBatchRender::LodData, "byte[]")
        .Field("areaData", &MaterialBatchRender::areaData, "ushort[]")
        .Field("aabbSize", &MaterialBatchRender::aabbSize);
    engine::content::RegisterRegistryComponent<MaterialBatchRender>("MaterialBatchRender");
  }
}

}  // namespace ZRender
