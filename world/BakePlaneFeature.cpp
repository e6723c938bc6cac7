/*
 * Sets the shader globals from the current bake-plane values, or a plain white fallback without
 * them.
 */
#include "world/BakePlaneFeature.h"

#include <algorithm>

#include "engine/graphics/Shader.h"
#include "world/BakePlaneValue.h"

namespace ZRender {

void BakePlanePass::Execute(engine::ScriptableRenderContext&, engine::RenderingData& renderingData) {
  Instacne = this;
  if (const BakePlaneValue* v = BakePlaneValue::Instance) {
    const float d = std::min(v->maxShadowDistance, renderingData.cameraData.maxShadowDistance);
    // The shaders get the squared distance in w: limits of 100 and 60 give 60, so 3600.
    engine::Shader::SetGlobalVector("_ShadowParam", engine::Vector4{v->BakeGI.r, v->BakeGI.g, v->BakeGI.b, d * d});
    engine::Shader::SetGlobalVector("_BakePlaneRect", v->BakePlaneRect);
    engine::Shader::SetGlobalTexture("_BakePlaneTexture", v->BakePlaneTexture.get());
  } else {
    // The other two globals keep their last values.
    engine::Shader::SetGlobalVector("_ShadowParam", engine::Vector4{1, 1, 1, 4000000});
  }
}

}  // namespace ZRender
