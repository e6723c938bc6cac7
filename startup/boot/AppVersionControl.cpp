/*
 * Ticks AppPreloading from Update until it reports done, then adds AppLanguageCtrl and reports
 * completion from that switch's callback.
 */
#include "startup/boot/AppVersionControl.h"

#include "startup/boot/AppStartUIControl.h"
#include "startup/AppLanguageCtrl.h"
#include "startup/AppPreloading.h"

AppStartUIControl* AppVersionControl::StartScreen() {
  // The lookup repeats while the handle is empty, so a start screen added later is still found.
  if (!uiControl) uiControl = GetComponent<AppStartUIControl>();
  return uiControl.get();
}

void AppVersionControl::Start() {
  if (auto* screen = StartScreen()) screen->InitVersion();
  AppPreloading::Instance().Start();
}

void AppVersionControl::Update() {
  if (Compelete) return;
  auto& preloading = AppPreloading::Instance();
  if (!preloading.Update()) {
    UpdateProgress(preloading.Tips(), preloading.Progress());
    return;
  }
  // The added component doubles as the flag that keeps later frames from starting a second switch.
  if (GetComponent<AppLanguageCtrl>() != nullptr) return;  // the switch is running
  engine::Handle<AppVersionControl> self(this);
  gameObject()->AddComponent<AppLanguageCtrl>()->SwitchLan([self] {
    if (auto* control = self.get()) control->LanguageSwitched();
  });
}

void AppVersionControl::LanguageSwitched() {
  if (Compelete) return;
  Compelete = true;
  // Runs a copy, so the callback may replace OnComplete while it executes.
  if (auto done = OnComplete) done();
}

void AppVersionControl::UpdateProgress(const std::string& str, float p) {
  if (auto* screen = StartScreen()) screen->UpdateProgress(str, p, 0.1f);
}
