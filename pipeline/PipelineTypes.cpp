#include "pipeline/PipelineTypes.h"

#include "engine/srp/RenderPipeline.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/UIBlitObject.h"
#include "pipeline/scene/SceneEffectTypes.h"
#include "pipeline/effects/EffectTypes.h"

namespace Lumeth::Rendering {

void RegisterPipelineTypes() {
  engine::RegisterSrpTypes();
  GlobalAdditionFeature::RegisterType();
  UIBlitObject::RegisterType();
  FogManager::RegisterType();
  RegisterSceneEffectTypes();
  GlobalParamsVolume::RegisterType();
  PlanarShadowVolume::RegisterType();
  RegisterEffectTypes();
}

}  // namespace Lumeth::Rendering
