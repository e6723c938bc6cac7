/*
 * Builds a view matrix from a position and two axes without a general matrix inverse.
 */
#include "pipeline/effects/MatrixUtils.h"

namespace Lumeth::Rendering {

using engine::Vector3;
using engine::Vector4;

engine::Matrix4x4 MatrixUtils::BuildWorldToCameraMatrixDirect(const Vector3& p, const Vector3& f, const Vector3& u0) {
  const Vector3 r = Vector3::Cross(u0, f);
  const Vector3 u = Vector3::Cross(f, r);
  engine::Matrix4x4 m;
  // Each row is an axis followed by the negated dot product that moves p to the origin.
  m.SetRow(0, Vector4{r.x, r.y, r.z, -Vector3::Dot(p, r)});
  m.SetRow(1, Vector4{u.x, u.y, u.z, -Vector3::Dot(p, u)});
  // The forward row is negated: with p = (0,0,5) and f = (0,0,1), the point (0,0,8) gets view z =
  // -3.
  m.SetRow(2, Vector4{-f.x, -f.y, -f.z, Vector3::Dot(p, f)});
  m.SetRow(3, Vector4{0, 0, 0, 1});
  return m;
}

}  // namespace Lumeth::Rendering
