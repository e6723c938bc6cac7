#pragma once
// Everything of the UI package in one include, and the reset tests call between cases.
#include "engine/ui/Config.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Events.h"
#include "engine/ui/Loader.h"
#include "engine/ui/Package.h"
#include "engine/ui/Root.h"
#include "engine/ui/StringTable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIObject.h"

namespace engine::ui {

// Tests: disposes the UI root, forgets packages, strings, branch, fonts, settings, the stage
// camera and its hooks, and drops every tween.
void ResetAll();

}  // namespace engine::ui
