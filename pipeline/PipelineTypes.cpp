#include "pipeline/PipelineTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/srp/RenderPipeline.h"
#include "pipeline/BakedShadowmap.h"
#include "pipeline/CameraCullingDistance.h"
#include "pipeline/CustomShadow.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/ShadowUnitMono.h"
#include "pipeline/UIBlitObject.h"

namespace Lumeth::Rendering {

void RegisterPipelineTypes() {
  engine::RegisterSrpTypes();
  GlobalAdditionFeature::RegisterType();
  UIBlitObject::RegisterType();
  FogManager::RegisterType();
  engine::TypeRegistry::RegisterEnum(
      {"ShadowMapSize", {{"_128", 128}, {"_256", 256}, {"_512", 512}, {"_1024", 1024}, {"_2048", 2048}, {"_4096", 4096}}});
  ShadowUnitMono::RegisterType();
  BakedShadowmap::RegisterType();
  CustomShadow::RegisterType();
  CameraCullingDistance::RegisterType();
}

}  // namespace Lumeth::Rendering
