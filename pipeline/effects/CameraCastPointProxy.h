#pragma once
// Finds the ground point in front of the main camera each frame (a physics ray along its view
// against `layerMask`) and offers it to the tilt-map pass while enabled. The point keeps the
// camera's height of the frame of the last hit; a miss keeps the last point.
#include "engine/core/Component.h"
#include "pipeline/effects/ICameraCastPointProxy.h"

namespace Lumeth::Rendering {

class CameraCastPointProxy final : public engine::Behaviour, public ICameraCastPointProxy {
 public:
  engine::Vector3 castPoint{0, 0, 0};
  int layerMask = 0;

  engine::Vector3 CastPoint() const override { return castPoint; }
  void CastPoint(const engine::Vector3& point) override { castPoint = point; }

  void Register();
  void UnRegister();

  void OnEnable() override { Register(); }
  void OnDisable() override { UnRegister(); }
  void OnDestroy() override { UnRegister(); }
  void Update() override;

  static void RegisterType();
};

}  // namespace Lumeth::Rendering
