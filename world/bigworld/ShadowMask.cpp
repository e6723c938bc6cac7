/*
 * Publishes the mask strength globally: a ShadowStrength of (10, 5, 0, 1) reaches the shaders as
 * (1, 0.5, 0, 0.1).
 */
#include "world/bigworld/ShadowMask.h"

#include "engine/graphics/Shader.h"

namespace ZRender {

void ShadowMask::RefreshValue(const ShadowMaskValue& value) {
  const engine::Vector4& s = value.ShadowStrength;
  engine::Shader::SetGlobalVector("_BakeShadowMaskStrength", engine::Vector4(s.x * 0.1f, s.y * 0.1f, s.z * 0.1f, s.w * 0.1f));
}

}  // namespace ZRender
