/*
 * Keeps UI components over points of the 3D world. The public overloads check the component and
 * the camera, then meet in Place, which projects the point and either hides the component or shows
 * and moves it. Init hands one camera to this class and to the follow list; until it has run, the
 * overloads that take no camera change nothing.
 */
#include "toolkit/UIUtils.h"

#include "engine/core/Log.h"
#include "engine/ui/Root.h"
#include "toolkit/UIFollowUtils.h"

namespace Game {

using engine::Vector3;

void UIUtils::Init(engine::Camera* camera) {
  _mainCamera = camera;
  UIFollowUtils::Init(camera);
}

void UIUtils::Place(engine::ui::UIComponent& comp, const Vector3& world, engine::Camera& camera, bool reportDisposed) {
  const Vector3 screen = camera.WorldToScreenPoint(world);
  // A negative depth is a point behind the camera, whose x and y are no use as a screen spot; a
  // depth of exactly 0 is still shown.
  if (screen.z < 0) {
    comp.setVisible(false);
    return;
  }
  comp.setVisible(true);
  // Screen points count up from the bottom edge, the UI root's from the top.
  const auto local =
      engine::ui::UIRoot::Instance()->GlobalToLocal({screen.x, static_cast<float>(camera.pixelHeight()) - screen.y});
  // Showing a component may run code of the UI package that disposes it.
  if (reportDisposed && comp.isDisposed()) {
    engine::Log::Error("UI is Dispose " + comp.name());
    return;
  }
  comp.setPosition(local);
}

void UIUtils::UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, engine::Transform* trs, float offy) {
  engine::Camera* camera = _mainCamera.get();
  if (!comp || !camera || !camera->IsAlive() || !trs || !trs->IsAlive() || comp->isDisposed()) return;
  Place(*comp, trs->position() + Vector3(0, offy, 0), *camera, true);
}

void UIUtils::UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, float x, float y, float z) {
  UIFollow(comp, x, y, z, _mainCamera.get());
}

void UIUtils::UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, float x, float y, float z,
                       engine::Camera* camera) {
  if (!comp || !camera || !camera->IsAlive() || comp->isDisposed()) return;
  Place(*comp, {x, y, z}, *camera, false);
}

void UIUtils::DoPath(engine::Transform*, const std::vector<Vector3>&, float) {}

}  // namespace Game
