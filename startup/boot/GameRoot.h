#pragma once
// The boot object: an engine behaviour on an object of the first scene. From its creation on it
// runs the start-up chain, a chain of completion callbacks: engine set-up, settings, the UI
// package and the Lua loader, the start screen, the login screen (outside channel builds), the
// version document, the start-up components, the app-version decision (app update, review
// server or resource check), and finally the script runtime's client, which runs "Main.lua".
// Every later component of the chain goes onto the boot object's own game object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "framework/net/RepeatRequest.h"

class GameRoot : public engine::Behaviour {
 public:
  // The live boot object, or null.
  static GameRoot* Instance();

  // Set in the scene: the engine's log is switched off at creation when true.
  bool closeLog = false;

  void Awake() override;
  void OnDestroy() override;

  // Loads "res/font.ab" of the app package and makes its "simhei" the UI's default font under
  // the names "KaiTi" and "FZShengSKSJW_Cu" (nothing in the system calls it).
  void SetWebFont();

  // The chain's steps in the order they ran ("LaunchGame", "SetLogin", ..., "AddLuaClient"),
  // and the version requests sent (each repeat counted).
  static const std::vector<std::string>& StepsRun();
  static int VersionRequests();

  // Tests: no instance, no steps recorded.
  static void ResetForTests();

 private:
  void LaunchGame();
  void SetUI();
  void SetLua();
  void SetLogin();
  void OnStartScreenReady();
  void LoginComplete();
  void GetNetVersion(std::function<void()> callback);
  void InitControl();
  void AppVersionCheck();
  void AppResVersionCheck();
  void StartScripts();
  static void Step(std::string name);

  std::shared_ptr<morvane::Framework::Http::RepeatRequest> versionRequest_;
  std::shared_ptr<engine::WebRequest> fontRequest_;
};
