/*
 * Keeps a cast point up to date from a ray through the middle of the main camera's view, and lists
 * itself with TiltMapPass, which can read the point through the proxy interface. Without a main
 * camera the point stays as it was.
 */
#include "pipeline/effects/CameraCastPointProxy.h"

#include <limits>

#include "engine/content/RegistryTypes.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/physics/Physics.h"
#include "pipeline/effects/TiltMapPass.h"

namespace Lumeth::Rendering {

void CameraCastPointProxy::Register() { TiltMapPass::RegisterUnit(this); }

void CameraCastPointProxy::UnRegister() { TiltMapPass::UnregisterUnit(this); }

void CameraCastPointProxy::Update() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const engine::Vector3 origin = camera->transform()->position();
  engine::RaycastHit hit;
  // The ray has no length limit. A camera at (0, 10, 0) whose ray hits (3, 0, 4) gives (3, 10, 4):
  // x and z come from the hit, y from the camera.
  if (engine::Physics::Raycast(origin, camera->transform()->forward(), hit, std::numeric_limits<float>::infinity(),
                               layerMask))
    castPoint = engine::Vector3{hit.point.x, origin.y, hit.point.z};
}

void CameraCastPointProxy::RegisterType() {
  if (engine::TypeRegistry::Find("CameraCastPointProxy")) return;
  engine::TypeBuilder<CameraCastPointProxy, engine::Behaviour>("CameraCastPointProxy", "Behaviour")
      .Field("castPoint", &CameraCastPointProxy::castPoint)
      .Field("layerMask", &CameraCastPointProxy::layerMask);
  engine::content::RegisterRegistryComponent<CameraCastPointProxy>("CameraCastPointProxy");
}

}  // namespace Lumeth::Rendering
