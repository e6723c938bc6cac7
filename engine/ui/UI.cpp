/*
 * Clears the UI's shared state, taking down the root and its objects first.
 */
#include "engine/ui/UI.h"

#include "engine/tween/Tween.h"

namespace engine::ui {

void ResetAll() {
  UIRoot::Reset();
  Package::Reset();
  Config::Reset();
  StageCamera::Reset();
  Stage::Reset();
  engine::tween::Tween::Reset();
}

}  // namespace engine::ui
