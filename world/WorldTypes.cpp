#include "engine/content/RegistryTypes.h"
#include "engine/graphics/LightmapSettings.h"
#include "world/AuthoringAssets.h"
#include "world/LightmapEx.h"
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
}

}  // namespace ZRender
