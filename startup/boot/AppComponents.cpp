/*
 * Drives the static move, turn and UI-follow helpers from the engine's callbacks and writes the
 * user settings when the app quits or loses focus. Start hands the main camera to the UI helpers
 * and registers the handler that empties the lists; OnDestroy takes that handler off again.
 */
#include "startup/boot/AppComponents.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Camera.h"
#include "framework/settings/LocalSetting.h"
#include "toolkit/DoMoveUtils.h"
#include "toolkit/DoRotateUtils.h"
#include "toolkit/UIFollowUtils.h"
#include "toolkit/UIUtils.h"

void AppUpdateControl::Start() {
  engine::Camera* main = engine::Camera::main();
  Game::UIFollowUtils::Init(main);
  Game::UIUtils::Init(main);
  sceneChanged_ = engine::SceneManager::AddActiveSceneChanged([](const engine::Scene&, const engine::Scene&) {
    Game::DoRotateUtils::ClearAll();
    Game::DoMoveUtils::ClearAll();
    Game::UIFollowUtils::ClearAll();
  });
}

void AppUpdateControl::Update() {
  Game::DoRotateUtils::Update();
  Game::DoMoveUtils::Update();
}

// Late updates come after the frame's updates, so UI elements follow positions that the move and
// turn lists have already changed this frame.
void AppUpdateControl::LateUpdate() { Game::UIFollowUtils::Update(); }

void AppUpdateControl::OnDestroy() {
  // The boot object lives as long as the process; a handler left behind by a destroyed one
  // would still run on every scene change.
  if (sceneChanged_) engine::SceneManager::RemoveActiveSceneChanged(sceneChanged_);
  sceneChanged_ = 0;
}

void AppQuitControl::OnApplicationQuit() {
  try {
    LocalSetting::Save();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("AppQuitControl: settings not saved: ") + e.what());
  }
}

void AppQuitControl::OnApplicationFocus(bool focus) {
  // Only losing focus saves: a mobile system may end a background app without a quit callback.
  if (focus) return;
  try {
    LocalSetting::Save();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("AppQuitControl: settings not saved: ") + e.what());
  }
}
