/*
 * Makes the world layer's types known to the engine, so that scene and bundle data can be read
 * into them. One function does it all: some types are handed to their own RegisterType, the others
 * are described here field by field. A type goes into the type registry, and those that are loaded
 * as assets or components are entered in the content types too. The blocks written out here look a
 * name up before adding it, which lets the function run again without building the same type
 * twice.
 */
#include "engine/content/RegistryTypes.h"
#include "engine/graphics/LightmapSettings.h"
#include "engine/srp/RenderPipeline.h"
#include "world/AuthoringAssets.h"
#include "world/BakePlaneFeature.h"
#include "world/ShadowOnlyFeature.h"
#include "world/ZRenderFeature.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "world/LightmapEx.h"
#include "world/MaterialBatchRender.h"
#include "world/SceneNode.h"
#include "world/MotionScene.h"
#include "world/BoneMeshEntity.h"
#include "world/BoneMeshRender.h"
#include "world/SceneDataN.h"
#include "world/ZRenderRuntime.h"
#include "world/ZSceneMgr.h"
#include "world/bigworld/QuadTreeSceneData.h"
#include "world/scene2d/GridScene.h"
#include "world/scene2d/Map2DData.h"
#include "world/terrain/QTreeTerrain.h"
#include "world/scene2d/Map2DScene.h"
#include "world/scene2d/WorldData2D.h"
#include "world/terrain/PCVHelper.h"

namespace ZRender {

// Runs many times in one process: ZSceneMgr calls it from Reg and again for each scene it loads.
// Anything added here therefore needs its own lookup, or a RegisterType that can bear being
// repeated.
void RegisterWorldTypes() {
  engine::LightProbes::RegisterType();
  // Data bundles may carry a plain data asset (a world without data).
  if (!engine::TypeRegistry::Find("DataAsset")) engine::TypeBuilder<engine::DataAsset>("DataAsset").Register();
  // The two registries are asked separately, so a DataAsset type that is already known still gets
  // its content entry here.
  if (!engine::content::ContentTypes::Find("DataAsset")) engine::content::RegisterRegistryAsset<engine::DataAsset>("DataAsset");
  LightmapEx::RegisterType();
  SceneNode::RegisterType();
  RegisterAuthoringTypes();
  RegisterBigWorldTypes();
  SceneDataN::RegisterType();
  MotionScene::RegisterType();
  // Stands ahead of the block below, whose types name ScriptableRendererFeature and
  // ScriptableRendererData as their bases; keep that order.
  engine::RegisterSrpTypes();
  // This one name stands for the whole block: when ZRenderFeature is found, BakePlaneFeature,
  // ShadowOnlyFeature and ShadowOnlyRendererData are skipped with it.
  if (!engine::TypeRegistry::Find("ZRenderFeature")) {
    // Each Field ties a name to the member that holds the value, so renaming a C++ member leaves
    // the registered name as it was. The further string, as for targetCam, names the type of
    // object the field refers to.
    engine::TypeBuilder<ZRenderFeature, engine::ScriptableRendererFeature>("ZRenderFeature", "ScriptableRendererFeature")
        .Field("maxShadowDistance", &ZRenderFeature::maxShadowDistance)
        .Field("targetCam", &ZRenderFeature::targetCam, "Camera")
        .Field("CastShadow", &ZRenderFeature::CastShadow);
    engine::content::RegisterRegistryAsset<ZRenderFeature>("ZRenderFeature");
    engine::TypeBuilder<BakePlaneFeature, engine::ScriptableRendererFeature>("BakePlaneFeature", "ScriptableRendererFeature");
    engine::content::RegisterRegistryAsset<BakePlaneFeature>("BakePlaneFeature");
    engine::TypeBuilder<ShadowOnlyFeature, engine::ScriptableRendererFeature>("ShadowOnlyFeature", "ScriptableRendererFeature")
        .Field("opaqueLayerMask", &ShadowOnlyFeature::opaqueLayerMask);
    engine::content::RegisterRegistryAsset<ShadowOnlyFeature>("ShadowOnlyFeature");
    engine::TypeBuilder<ShadowOnlyRendererData, engine::ScriptableRendererData>("ShadowOnlyRendererData", "ScriptableRendererData")
        .Field("m_OpaqueLayerMask", &ShadowOnlyRendererData::m_OpaqueLayerMask)
        .Field("m_TransparentLayerMask", &ShadowOnlyRendererData::m_TransparentLayerMask)
        .Field("m_ShadowTransparentReceive", &ShadowOnlyRendererData::m_ShadowTransparentReceive)
        .Field("m_AccurateGbufferNormals", &ShadowOnlyRendererData::m_AccurateGbufferNormals);
    engine::content::RegisterRegistryAsset<ShadowOnlyRendererData>("ShadowOnlyRendererData");
  }
  // CustomRender gets a type entry but no component entry in this function. It has to come before
  // MaterialBatchRender, which names it as its base.
  if (!engine::TypeRegistry::Find("CustomRender")) {
    engine::TypeBuilder<CustomRender, engine::Behaviour>("CustomRender", "Behaviour")
        .Field("CastShadow", &CustomRender::CastShadow)
        .Field("UseTileMap", &CustomRender::UseTileMap)
        .Field("LookDistance", &CustomRender::LookDistance)
        .Field("mesh", &CustomRender::mesh, "Mesh")
        .Field("material", &CustomRender::material, "Material")
        .Field("bufferCount", &CustomRender::bufferCount);
  }
  // Looked up apart from CustomRender, so one of the two may already be present without the other
  // being skipped.
  if (!engine::TypeRegistry::Find("MaterialBatchRender")) {
    // EntityData and LodData are plain bytes to the registry and areaData plain 16-bit numbers, so
    // a change to the layout of the records inside them goes unnoticed here.
    engine::TypeBuilder<MaterialBatchRender, CustomRender>("MaterialBatchRender", "CustomRender")
        .Field("Meshes", &MaterialBatchRender::Meshes, "Mesh[]")
        .Field("Materials", &MaterialBatchRender::Materials, "Material[]")
        .Field("EntityData", &MaterialBatchRender::EntityData, "byte[]")
        .Field("LodData", &MaterialBatchRender::LodData, "byte[]")
        .Field("areaData", &MaterialBatchRender::areaData, "ushort[]")
        .Field("aabbSize", &MaterialBatchRender::aabbSize);
    engine::content::RegisterRegistryComponent<MaterialBatchRender>("MaterialBatchRender");
  }
  BoneMeshRender::RegisterType();
  BoneMeshEntity::RegisterType();
  WorldData2D::RegisterType();
  Scene2D::GridScene::RegisterType();
  Scene2D::Map2DData::RegisterType();
  Scene2D::Map2DScene::RegisterType();
  // Precomputed visibility assets and the behaviour that holds them.
  PCVHelper::RegisterType();
  // Terrain assets and the behaviour that holds them.
  QTreeTerrain::RegisterType();
  // The scene render runtime, its game-object culler and the distance LOD on its objects.
  ZRenderRuntime::RegisterType();
}

}  // namespace ZRender
