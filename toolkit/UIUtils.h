#pragma once
// Placing UI components over points of the 3D world: the point is projected with a camera and
// the component moved to that spot of the UI root, or hidden while the point is behind the
// camera. The follow list and the scripts use it.
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/math/Vector3.h"
#include "engine/ui/UIObject.h"

namespace Game {

class UIUtils {
 public:
  UIUtils() = delete;

  // The projection camera of the placements that take none; also given to the follow list.
  static void Init(engine::Camera* camera);
  static engine::Camera* MainCamera() { return _mainCamera.get(); }

  // Over the world position of trs raised by offy. Nothing changes for a null or disposed
  // component, a missing or destroyed camera or target.
  static void UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, engine::Transform* trs, float offy);
  // Over the world point (x, y, z).
  static void UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, float x, float y, float z);
  // The same with the given camera.
  static void UIFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, float x, float y, float z,
                       engine::Camera* camera);
  // A path move that was never written: changes nothing.
  static void DoPath(engine::Transform* trs, const std::vector<engine::Vector3>& path, float duration);

  // Tests: no projection camera.
  static void ResetForTests() { _mainCamera = nullptr; }

 private:
  // Projects world with camera and places comp, or hides it when the point is behind.
  static void Place(engine::ui::UIComponent& comp, const engine::Vector3& world, engine::Camera& camera,
                    bool reportDisposed);

  static inline engine::Handle<engine::Camera> _mainCamera;
};

}  // namespace Game
