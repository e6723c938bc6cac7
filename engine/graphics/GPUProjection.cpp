/*
 * Adapts a projection matrix to the graphics device by rewriting its clip-space y and z rows where
 * the device's conventions call for it.
 */
#include "engine/core/SystemInfo.h"
#include "engine/graphics/Camera.h"

namespace engine {

Matrix4x4 GetGPUProjectionMatrix(const Matrix4x4& projection, bool renderIntoTexture) {
  Matrix4x4 m = projection;
  if (renderIntoTexture && SystemInfo::graphicsUVStartsAtTop()) {
    const Vector4 r1 = m.GetRow(1);
    m.SetRow(1, Vector4{-r1.x, -r1.y, -r1.z, -r1.w});
  }
  if (SystemInfo::usesReversedZBuffer()) {
    // Clip z from [-w, w] to [w, 0]: z' = (w - z) / 2.
    const Vector4 r2 = m.GetRow(2);
    const Vector4 r3 = m.GetRow(3);
    // A point at z = -w comes out at w and one at z = w comes out at 0.
    m.SetRow(2, Vector4{(r3.x - r2.x) * 0.5f, (r3.y - r2.y) * 0.5f, (r3.z - r2.z) * 0.5f, (r3.w - r2.w) * 0.5f});
  }
  return m;
}

}  // namespace engine
