/*
 * Puts the types of the pipeline layer into the type registry in one fixed sequence. The engine's
 * own pipeline types go first, then the features, volumes and behaviours of this layer. Each class
 * describes its own fields in its RegisterType, so a new type needs a call here as well.
 */
#include "pipeline/PipelineTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/srp/RenderPipeline.h"
#include "pipeline/BakedShadowmap.h"
#include "pipeline/CameraCullingDistance.h"
#include "pipeline/CustomShadow.h"
#include "pipeline/FogManager.h"
#include "pipeline/GlobalAdditionFeature.h"
#include "pipeline/GlobalParamsVolume.h"
#include "pipeline/PlanarShadowVolume.h"
#include "pipeline/ShadowUnitMono.h"
#include "pipeline/ShadowVolume.h"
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
  // The numbers are the map widths themselves: ShadowCasterPass casts the chosen value to int and
  // uses it as the size, so _1024 gives a 1024 by 1024 map.
  engine::TypeRegistry::RegisterEnum(
      {"ShadowMapSize", {{"_128", 128}, {"_256", 256}, {"_512", 512}, {"_1024", 1024}, {"_2048", 2048}, {"_4096", 4096}}});
  ShadowVolume::RegisterType();
  ShadowUnitMono::RegisterType();
  BakedShadowmap::RegisterType();
  CustomShadow::RegisterType();
  CameraCullingDistance::RegisterType();
}

}  // namespace Lumeth::Rendering
