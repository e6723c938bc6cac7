#pragma once
// The stage: the screen the UI is shown on, its camera and the UI root.
//
// The stage camera is a behaviour on a hidden game object kept across scene loads. Whenever it
// is enabled it first fits itself to the screen size and then hands itself to every registered
// enabled-hook (the render pipeline's UI pass registers one to find the camera it draws the UI
// with). A hook registered while a stage camera is already enabled is called at once with it.
//
// The UI root is the top UI component: its size is the screen size divided by the content scale
// factor, its scale is that factor, and a root position shifts the whole UI (safe areas). Its
// coordinates are screen pixels with y running down from the top edge.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIObject.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class Stage {
 public:
  static int screenWidth();
  static int screenHeight();
  // Resizes the stage camera and the UI root (and what is bound to the root's size).
  static void SetScreenSize(int width, int height);
  static void Reset();
};

class StageCamera final : public engine::Behaviour {
 public:
  // World units per screen pixel of the UI camera.
  static constexpr float UnitsPerPixel = 0.01f;
  // The layer the UI's renderers live on; the stage camera sees only it.
  static constexpr int UILayer = 5;

  void OnEnable() override;
  void Update() override;

  float orthographicSize() const { return orthographicSize_; }
  float aspect() const { return aspect_; }
  int fittedWidth() const { return fittedWidth_; }
  int fittedHeight() const { return fittedHeight_; }
  // Fits the camera to the current screen size.
  void ApplyScreenSize();
  // The camera component on the stage camera's object (orthographic, fitted, the UI layer only),
  // made when the stage camera is first enabled.
  engine::Camera* camera() const;

  using EnabledHook = std::function<void(StageCamera&)>;
  static int AddEnabledHook(EnabledHook hook);
  static void RemoveEnabledHook(int id);

  // The stage camera enabled last, while it lives.
  static StageCamera* main();
  // Makes the stage camera when there is no live one; returns it.
  static StageCamera* CheckMainCamera();
  static void Reset();

 private:
  float orthographicSize_ = 0;
  float aspect_ = 1;
  int fittedWidth_ = 0;
  int fittedHeight_ = 0;
};

class UIRoot final : public UIComponent {
 public:
  // The root, made on first use (with the stage camera when there is none).
  static std::shared_ptr<UIRoot> Instance();
  // The root when one is live, without making one.
  static std::shared_ptr<UIRoot> Current();

  // The stage's placement in 3D for drawing paths that take it from here: the position is
  // (x, y, z), the scale (scaleX, scaleY), the rotation Euler angles in degrees.
  float z() const { return z_; }
  void setZ(float z) { z_ = z; }
  Vector3 position3() const { return {x(), y(), z_}; }
  Vector3 rotation() const { return rotation_; }
  void setRotation(const Vector3& eulerDegrees) { rotation_ = eulerDegrees; }

  float contentScaleFactor() const { return scaleX(); }
  // Root size = screen size / factor. Factors of 0 or below are refused.
  void SetContentScaleFactor(float factor);
  // Refits the root to the screen.
  void ApplyScreenSize();

  // Popups: objects shown over everything else until hidden.
  void ShowPopup(const UIObjectPtr& popup);
  // Hides one popup (null: every popup).
  void HidePopup(const UIObjectPtr& popup = nullptr);
  bool hasAnyPopup() const;
  bool IsPopupShowing(const UIObjectPtr& popup) const;

  // Tests: disposes the root and everything on it.
  static void Reset();

 private:
  std::vector<std::weak_ptr<UIObject>> popups_;
  float z_ = 0;
  Vector3 rotation_{0, 0, 0};
};

}  // namespace engine::ui
