// The pipeline's assets in bundles: the pipeline settings, renderer settings and volumes.
#include "engine/content/RegistryTypes.h"
#include "engine/srp/RenderPipeline.h"
#include "engine/srp/RenderPipelineAsset.h"
#include "engine/srp/ScriptableRendererData.h"
#include "engine/srp/Volume.h"
#include "engine/srp/VolumeTypes.h"

namespace engine {

void RegisterSrpTypes() {
  // One type stands for the whole set: once RenderPipelineAsset is registered, a repeated call
  // returns here and registers nothing twice.
  if (TypeRegistry::Find("RenderPipelineAsset")) return;
  // The class is abstract, since Create and AddRenderPasses are pure virtual, so only its shared
  // isActive field is described and no asset registration follows.
  TypeBuilder<ScriptableRendererFeature>("ScriptableRendererFeature").Field("isActive", &ScriptableRendererFeature::isActive);
  // Handle fields also name the type they refer to; the brackets mark a list, while Volume's
  // single profile below goes without them.
  TypeBuilder<ScriptableRendererData, DataAsset>("ScriptableRendererData", "DataAsset")
      .Field("rendererFeatures", &ScriptableRendererData::rendererFeatures, "ScriptableRendererFeature[]");
  content::RegisterRegistryAsset<ScriptableRendererData>("ScriptableRendererData");
  TypeBuilder<RenderPipelineAsset, DataAsset>("RenderPipelineAsset", "DataAsset")
      .Field("supportsMainLightShadows", &RenderPipelineAsset::supportsMainLightShadows)
      .Field("shadowCascadeCount", &RenderPipelineAsset::shadowCascadeCount)
      .Field("shadowDistance", &RenderPipelineAsset::shadowDistance)
      .Field("maxAdditionalLightsCount", &RenderPipelineAsset::maxAdditionalLightsCount)
      .Field("rendererDataList", &RenderPipelineAsset::rendererDataList, "ScriptableRendererData[]")
      .Field("renderScale", &RenderPipelineAsset::renderScale)
      .Field("cloudDownsamplePower", &RenderPipelineAsset::cloudDownsamplePower);
  content::RegisterRegistryAsset<RenderPipelineAsset>("RenderPipelineAsset");
  // Volume derives from Behaviour rather than DataAsset, so it is registered as a component
  // instead of an asset.
  TypeBuilder<Volume, Behaviour>("Volume", "Behaviour")
      .Field("isGlobal", &Volume::isGlobal)
      .Field("priority", &Volume::priority)
      .Field("weight", &Volume::weight)
      .Field("blendDistance", &Volume::blendDistance)
      .Field("boxCenter", &Volume::boxCenter)
      .Field("boxSize", &Volume::boxSize)
      .Field("profile", &Volume::profile, "VolumeProfile");
  content::RegisterRegistryComponent<Volume>("Volume");
  // This sits behind the early return too, so a repeated call to this function does not reach it.
  RegisterVolumeTypes();
}

}  // namespace engine
