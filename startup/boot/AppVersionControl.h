#pragma once
// Drives the resource check: starts preloading, ticks it each frame while its tip and progress
// show on the start screen, then runs the language switch and reports completion once.
#include <functional>
#include <string>

#include "engine/core/Component.h"

class AppStartUIControl;

class AppVersionControl : public engine::Behaviour {
 public:
  std::function<void()> OnComplete;
  engine::Handle<AppStartUIControl> uiControl;
  bool Compelete = false;

  void Start() override;
  void Update() override;

  // Shows the text and the progress (0 to 1) on the start screen.
  void UpdateProgress(const std::string& str, float p);

 private:
  AppStartUIControl* StartScreen();
  void LanguageSwitched();
};
