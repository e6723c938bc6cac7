#pragma once
// The baked shadow-mask strength of a scene, published to the shaders at one tenth of the
// editor value.
#include "engine/math/Vector4.h"

namespace ZRender {

struct ShadowMaskValue {
  engine::Vector4 ShadowStrength{};
};

class ShadowMask {
 public:
  // "_BakeShadowMaskStrength" = ShadowStrength × 0.1, component by component.
  static void RefreshValue(const ShadowMaskValue& value);
};

}  // namespace ZRender
