#pragma once
// The scripts' UI-follow list: UI components kept over world objects (at a height above them),
// placed once a frame after the frame's updates by the app's update component.
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/ui/UIObject.h"

namespace Game {

// One entry of the follow list; the component is its identity.
struct UIFollowVo {
  std::weak_ptr<engine::ui::UIComponent> comp;  // owned by the UI package
  engine::Handle<engine::Transform> target;
  float offY = 0;
};

class UIFollowUtils {
 public:
  UIFollowUtils() = delete;

  // Stores the camera the start-up code hands over. The follow list places its components with
  // the projection camera of UIUtils, which the same start-up step sets.
  static void Init(engine::Camera* camera) { _mainCamera = camera; }
  static engine::Camera* MainCamera() { return _mainCamera.get(); }

  // Follows target with comp; a component already in the list only gets its new target and
  // height (placed at the next tick), a new one is placed at once.
  static void AddFollow(const std::shared_ptr<engine::ui::UIComponent>& comp, engine::Transform* target, float offY);
  // Removes the first entry of that very component.
  static void RemoveFollow(const std::shared_ptr<engine::ui::UIComponent>& comp);
  // Places every component over its target. Entries whose target is gone or whose component is
  // disposed stay in the list and are skipped until removed.
  static void Update();
  static void ClearAll() { _followList.clear(); }

  static const std::vector<UIFollowVo>& List() { return _followList; }
  // Tests: no camera and no entries.
  static void ResetForTests() {
    _mainCamera = nullptr;
    _followList.clear();
  }

 private:
  static inline engine::Handle<engine::Camera> _mainCamera;
  static inline std::vector<UIFollowVo> _followList;
};

}  // namespace Game
