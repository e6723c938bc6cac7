/*
 * Builds the renderer data with its three features, wraps it in a pipeline asset and installs that
 * asset; Install comes last so that the pipeline receives settings whose name and renderer list
 * are already filled in.
 */
#include "world/FrameworkPipeline.h"

#include "engine/srp/RenderPipeline.h"
#include "world/BakePlaneFeature.h"
#include "world/ShadowOnlyFeature.h"
#include "world/ZRenderFeature.h"

namespace ZRender {

engine::RenderPipelineAsset* InstallFrameworkPipeline() {
  auto* data = engine::Object::New<engine::ScriptableRendererData>();
  data->setName("ForwardRenderer");
  data->rendererFeatures = {engine::Object::New<ZRenderFeature>(), engine::Object::New<BakePlaneFeature>(),
                            engine::Object::New<ShadowOnlyFeature>()};
  auto* asset = engine::Object::New<engine::RenderPipelineAsset>();
  asset->setName("FrameworkPipeline");
  asset->rendererDataList = {data};
  engine::RenderPipeline::Install(asset);
  return asset;
}

}  // namespace ZRender
