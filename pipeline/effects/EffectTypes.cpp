#include "pipeline/effects/EffectTypes.h"

#include "pipeline/effects/CameraCastPointProxy.h"
#include "pipeline/effects/CaptureScreenPass.h"
#include "pipeline/effects/CloudCube.h"
#include "pipeline/effects/PointLightPlus.h"
#include "pipeline/effects/PostEffectPass.h"
#include "pipeline/effects/Ripple.h"
#include "pipeline/effects/TiltMapPass.h"

namespace Lumeth::Rendering {

void RegisterEffectTypes() {
  CameraCastPointProxy::RegisterType();
  CloudCube::RegisterType();
  CloudBound::RegisterType();
  Ripple::RegisterType();
  PointLightPlus::RegisterType();
}

void ResetEffectSlotsForTests() {
  TiltMapPass::m_Unit = nullptr;
  PostEffectPass::m_Unit = nullptr;
  CaptureScreenPass::m_Units.clear();
}

}  // namespace Lumeth::Rendering
