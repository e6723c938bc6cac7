#pragma once
// Small behaviours the boot chain adds to the boot object: the per-frame script lists, the
// settings save on quit and focus loss, and an empty log component.
#include "engine/core/Component.h"

// Ticks the scripts' move, turn and UI-follow lists and empties them on every engine scene
// change.
class AppUpdateControl : public engine::Behaviour {
 public:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  int sceneChanged_ = 0;
};

// Saves the user settings when the app quits or loses focus (the save writes only when
// something changed).
class AppQuitControl : public engine::Behaviour {
 public:
  void OnApplicationQuit() override;
  void OnApplicationFocus(bool focus) override;
};

// Does nothing; nothing adds it.
class AppLogControl : public engine::Behaviour {
 public:
  void Start() override { SetLog(); }
  void SetLog() {}
};
