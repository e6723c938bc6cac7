#pragma once
// What the tilt-map pass asks of the behaviour that finds the ground point in front of the main
// camera.
#include "engine/math/Vector3.h"

namespace Lumeth::Rendering {

class ICameraCastPointProxy {
 public:
  virtual ~ICameraCastPointProxy() = default;
  virtual engine::Vector3 CastPoint() const = 0;
  virtual void CastPoint(const engine::Vector3& point) = 0;
};

}  // namespace Lumeth::Rendering
