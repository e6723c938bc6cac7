#pragma once
// View matrices built straight from a camera pose.
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace Lumeth::Rendering {

class MatrixUtils {
 public:
  // The view of a camera at p looking along f with up u0 (both unit length and perpendicular;
  // nothing is normalised): right = u0 × f, up = f × right, the camera looking along its -z.
  static engine::Matrix4x4 BuildWorldToCameraMatrixDirect(const engine::Vector3& p, const engine::Vector3& f,
                                                          const engine::Vector3& u0);
};

}  // namespace Lumeth::Rendering
