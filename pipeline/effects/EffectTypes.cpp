/*
 * Single entry point that registers the effect behaviours and volumes, plus a test helper that
 * empties the static slots the passes read their units from.
 */
#include "pipeline/effects/EffectTypes.h"

#include "engine/core/TypeRegistry.h"
#include "pipeline/effects/CameraCastPointProxy.h"
#include "pipeline/effects/CaptureScreenPass.h"
#include "pipeline/effects/CloudCube.h"
#include "pipeline/effects/CloudVolume.h"
#include "pipeline/effects/PointLightPlus.h"
#include "pipeline/effects/PostEffectPass.h"
#include "pipeline/effects/RadialBlurVolume.h"
#include "pipeline/effects/Ripple.h"
#include "pipeline/effects/SkyboxVolume.h"
#include "pipeline/effects/TiltMapPass.h"

namespace Lumeth::Rendering {

void RegisterEffectTypes() {
  // RegisterEnum is called directly here, so the guard stands beside it. Each name maps to one
  // less than its digit, matching the LayerNum enum: "_3" is 2.
  if (!engine::TypeRegistry::FindEnum("LayerNum"))
    engine::TypeRegistry::RegisterEnum({"LayerNum", {{"_1", 0}, {"_2", 1}, {"_3", 2}, {"_4", 3}}});
  CameraCastPointProxy::RegisterType();
  CloudCube::RegisterType();
  CloudBound::RegisterType();
  Ripple::RegisterType();
  PointLightPlus::RegisterType();
  SkyboxVolume::RegisterType();
  engine::CloudVolume::RegisterType();
  RadialBlurVolume::RegisterType();
  RippleVolume::RegisterType();
}

// Clears the slots without disabling the units, so a ripple that is still enabled is not drawn
// again until it registers anew in OnEnable.
void ResetEffectSlotsForTests() {
  TiltMapPass::m_Unit = nullptr;
  PostEffectPass::m_Unit = nullptr;
  CaptureScreenPass::m_Units.clear();
}

}  // namespace Lumeth::Rendering
