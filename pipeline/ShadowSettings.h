#pragma once
// The result of one light-space fit of the shadow casters.
#include <cstdint>

#include "engine/math/Matrix4x4.h"

namespace Lumeth::Rendering {

struct ShadowSettings {
  engine::Matrix4x4 shadowMatrix = engine::Matrix4x4::identity;         // world to shadow-map texture space
  engine::Matrix4x4 V_Matrix = engine::Matrix4x4::identity;             // light view
  engine::Matrix4x4 VP_Matrix = engine::Matrix4x4::identity;            // GPU projection × light view
  engine::Matrix4x4 GPUProjectionMatrix = engine::Matrix4x4::identity;  // light projection for a texture target
  int32_t shadowMapSize = 0;
  float slopeBias = 0.0f;
};

}  // namespace Lumeth::Rendering
