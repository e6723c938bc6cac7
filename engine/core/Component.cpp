/*
 * Drives a behaviour's callbacks from its activity. Changes of the enabled flag lead to
 * SyncActivity, which compares the wanted state with flags recording what was already called;
 * teardown uses the same flags to close what was opened.
 */
#include "engine/core/Component.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace engine {

void Behaviour::Call(const char* what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error(std::string("unknown exception in ") + what);
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return IsAlive() && enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncActivity();
}

void Behaviour::SyncActivity() {
  if (!IsAlive() || !gameObject()) return;
  // Awake or a later callback may destroy this behaviour, so the handle is checked before members
  // are touched again.
  Handle<Behaviour> self(this);
  bool active = gameObject()->activeInHierarchy();
  if (active && !awakened_ && !awaking_) {
    // Keeps a nested sync, such as setEnabled called inside Awake, from running Awake twice.
    awaking_ = true;
    Call("Awake", [this] { Awake(); });
    if (!self) return;
    awaking_ = false;
    awakened_ = true;
    active = gameObject()->activeInHierarchy();
  }
  bool shouldEnable = active && enabled_ && awakened_;
  if (shouldEnable && !enableCalled_) {
    // Set before the call, so a nested sync does not repeat OnEnable.
    enableCalled_ = true;
    Call("OnEnable", [this] { OnEnable(); });
  } else if (!shouldEnable && enableCalled_) {
    enableCalled_ = false;
    Call("OnDisable", [this] { OnDisable(); });
  }
  // Depends on the game object alone: disabling just the behaviour leaves its routines running.
  if (self && !active) Player::StopRoutinesOf(this);
}

void Behaviour::OnTeardown() {
  if (enableCalled_) {
    enableCalled_ = false;
    Call("OnDisable", [this] { OnDisable(); });
  }
  if (awakened_) Call("OnDestroy", [this] { OnDestroy(); });
  Player::StopRoutinesOf(this);
}

void Behaviour::StartRoutine(Routine routine) { Player::StartRoutine(this, std::move(routine)); }

void Behaviour::StopAllRoutines() { Player::StopRoutinesOf(this); }

}  // namespace engine
